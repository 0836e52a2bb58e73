/*
 * Checks how a failed request or thrown error becomes text: a sentence for the user, a message
 * taken from the server's body, or a report with credentials removed. The tests run without a
 * network; httpError builds the failed exchange by hand. Nearly all of them are tables whose rows
 * go through one function and are compared with an exact result, or with fragments that must be
 * absent or kept. Rows don't depend on each other, and a mismatch prints the row's input or label.
 */
#include "app/core/network/api_failure.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/network/friendly_dio_exception.h"

namespace brivel {
namespace {

// The sentence errorText must give when an error's own text can't be shown and the caller named no
// other. It is compared letter by letter, so a change of wording in the app has to be made here
// too.
const QString kFallback = QStringLiteral("انجام نشد. دوباره تلاش کنید.");

// Passing std::nullopt as status gives an error without a response: the type is then forced to
// ConnectionError, and both body and type are ignored. With a status, the response holds the body
// and the error keeps the type asked for.
HttpError httpError(std::optional<int> status, QJsonValue body = {}, QVariantMap extras = {},
                    HttpErrorType type = HttpErrorType::BadResponse) {
  HttpRequestOptions request;
  request.method = QStringLiteral("get");
  // The query names stand out of order, b before a, and a has a value that is easy to search for.
  // The report test relies on both.
  request.url = QUrl(QStringLiteral("https://api.example/api/Seller/Orders?b=2&a=secret"));
  request.extras = std::move(extras);
  std::optional<HttpResponse> response;
  if (status) {
    HttpResponse r;
    // Copied after the extras were set, so the markers can be read from the response's request as
    // well as from the error's own.
    r.request = request;
    r.statusCode = *status;
    r.data = std::move(body);
    response = r;
  }
  return HttpError(status ? type : HttpErrorType::ConnectionError, request, response, QStringLiteral("failed"));
}

TEST(FriendlyDioException, FallbackSentenceFollowsMarkersThenStatus) {
  struct Case {
    std::optional<int> status;
    QVariantMap extras;
    QString sentence;
  };
  // A false kMarkerSessionExpired isn't the same as an absent one. With status 401, false gives
  // the sentence about the failed renewal, while true and no marker both give the one about the
  // ended session. A connection error without markers asks to check the internet, but the storage
  // marker on the same kind of error takes precedence.
  const QList<Case> cases = {
      {std::nullopt, {{kMarkerStorageFailure, true}}, QStringLiteral("خواندن نشست ذخیره\u200cشده انجام نشد؛ دوباره تلاش کنید.")},
      {401, {{kMarkerSessionExpired, false}}, QStringLiteral("تمدید ورود انجام نشد؛ اتصال را بررسی و دوباره تلاش کنید.")},
      {std::nullopt, {}, QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید.")},
      {401, {{kMarkerSessionExpired, true}}, QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.")},
      {401, {}, QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.")},
      {403, {}, QStringLiteral("اجازه\u200cی این کار را ندارید.")},
      {404, {}, QStringLiteral("موردی پیدا نشد.")},
      {409, {}, QStringLiteral("درخواست انجام نشد.")},
      {500, {}, QStringLiteral("خطای سرور؛ کمی بعد دوباره تلاش کنید.")},
      {503, {}, QStringLiteral("خطای سرور؛ کمی بعد دوباره تلاش کنید.")},
  };
  for (const Case& c : cases) {
    // A row without a status prints 0, so the storage and the connection row look alike in the
    // output; the sentence tells them apart.
    EXPECT_EQ(FriendlyDioException::of(httpError(c.status, {}, c.extras)).friendlyMessage(), c.sentence)
        << (c.status ? *c.status : 0);
  }
  // A readable server message wins over every row.
  const QJsonObject refused{{QStringLiteral("message"), QStringLiteral("سفارش پیدا نشد.")}};
  // Without the body, 404 would give its own sentence from the table above.
  EXPECT_EQ(FriendlyDioException::of(httpError(404, refused)).friendlyMessage(), QStringLiteral("سفارش پیدا نشد."));
}

TEST(ErrorText, ShowsOnlyShortPersianTextWithoutMarkup) {
  // The longest text still shown and the first one too long. U+0633 is an Arabic-script letter
  // taking one UTF-16 unit, so the length of the string equals its number of letters.
  const QString persian400 = QString(400, QChar(0x0633));
  const QString persian401 = QString(401, QChar(0x0633));
  struct Case {
    const char* what;
    // An exception_ptr can hold any exception type, so one table covers unrelated classes. The
    // null one in the last row means no error at all, and must give the fallback rather than be
    // rethrown.
    std::exception_ptr error;
    QString expected;
  };
  // Being in English isn't enough to be refused: "AccessDenied." is a known server code, so its
  // translation is shown, whereas "Duplicate code" has none and falls back. The runtime_error row
  // also expects the leading "Exception: " to be cut off before the rest is shown.
  const QList<Case> cases = {
      {"api exception in Persian", std::make_exception_ptr(ApiException(QStringLiteral("کد تخفیف تکراری است."))),
       QStringLiteral("کد تخفیف تکراری است.")},
      {"api exception in English", std::make_exception_ptr(ApiException(QStringLiteral("Duplicate code"))), kFallback},
      {"failure with English text", std::make_exception_ptr(ApiFailure(QStringLiteral("Server exploded"))), kFallback},
      {"state error of 400 letters", std::make_exception_ptr(StateError(persian400)), persian400},
      {"state error of 401 letters", std::make_exception_ptr(StateError(persian401)), kFallback},
      {"markup in Persian", std::make_exception_ptr(ApiFailure(QStringLiteral("<b>خطا</b>"))), kFallback},
      {"Persian digits alone", std::make_exception_ptr(ApiFailure(QStringLiteral("۱۲۳"))), kFallback},
      {"time-out", std::make_exception_ptr(TimeoutException()),
       QStringLiteral("پاسخی از سرور نیامد. اینترنت را بررسی و دوباره تلاش کنید.")},
      {"server code translated", std::make_exception_ptr(ApiFailure(QStringLiteral("AccessDenied."))),
       QStringLiteral("اجازه\u200cی این کار را ندارید.")},
      {"plain exception", std::make_exception_ptr(std::runtime_error("Exception: نشد")), QStringLiteral("نشد")},
      {"http error", std::make_exception_ptr(httpError(403)), QStringLiteral("اجازه\u200cی این کار را ندارید.")},
      {"nothing", nullptr, kFallback},
  };
  for (const Case& c : cases) EXPECT_EQ(errorText(c.error), c.expected) << c.what;
  // "x" has no Persian letter and can't be shown, so the second argument takes the place of the
  // default sentence.
  EXPECT_EQ(errorText(std::make_exception_ptr(ApiFailure(QStringLiteral("x"))), QStringLiteral("ثبت نشد.")), QStringLiteral("ثبت نشد."));
}

TEST(ErrorText, PersianDigitsAloneAreNotReadable) {
  // Only Arabic-script letters make a text readable; ۰ to ۹ are digits (U+06F0..U+06F9).
  EXPECT_EQ(ApiFailure::readable(QStringLiteral("۱۲۳ ۴۵")), std::nullopt);
  // One word in letters is enough, and the text comes back whole, digits included.
  EXPECT_EQ(ApiFailure::readable(QStringLiteral("کد ۴۵")), QStringLiteral("کد ۴۵"));
}

TEST(FaServerText, TranslatesKnownCodesAndLeavesTheRest) {
  struct Case {
    QString server;
    QString shown;
  };
  // Known codes match whatever their letter case, outer blanks or closing mark: "  accessDenied !
  // " counts as AccessDenied even with a blank before the mark. An unknown text is only trimmed
  // and keeps its full stop, as the last row shows.
  const QList<Case> cases = {
      {QStringLiteral("ACCESSDENIED."), QStringLiteral("اجازه\u200cی این کار را ندارید.")},
      {QStringLiteral("  accessDenied ! "), QStringLiteral("اجازه\u200cی این کار را ندارید.")},
      {QStringLiteral("The Clinic Center did not respond in time!"), QStringLiteral("مرکز در مهلت مقرر پاسخ نداد.")},
      {QStringLiteral("ProviderUserLimitReached"), QStringLiteral("به سقف تعداد نقش\u200cها یا ادمین\u200cها رسیده\u200cاید.")},
      {QStringLiteral("  Something else.  "), QStringLiteral("Something else.")},
  };
  for (const Case& c : cases) EXPECT_EQ(faServerText(c.server), c.shown) << c.server.toStdString();
}

TEST(ApiFailure, MessageFromBodyReadsTheEnvelopeInItsOrder) {
  struct Case {
    QByteArray body;
    std::optional<QString> message;
  };
  // The first row holds both message and messages, and message wins. A null passes the search on
  // to the next spelling, as from message to Message, or from Item1 to message inside an entry. An
  // entry without usable text comes back as compact JSON: a blank item1 doesn't lead to item2, and
  // the whole object is returned.
  const QList<Case> cases = {
      {R"({"message":" پیام ","messages":[{"item1":"دوم"}]})", QStringLiteral("پیام")},
      {R"({"message":null,"Message":"بزرگ"})", QStringLiteral("بزرگ")},
      {R"({"isSuccess":false,"messages":[{"item1":"اول"}]})", QStringLiteral("اول")},
      {R"({"Messages":[{"Item1":null,"message":"سوم"}]})", QStringLiteral("سوم")},
      {R"({"errors":["متن"]})", QStringLiteral("متن")},
      {R"({"isSuccess":false,"messages":[],"message":null})", std::nullopt},
      {R"({"message":""})", std::nullopt},
      {R"("  متن ساده ")", QStringLiteral("متن ساده")},
      {R"({"errors":[{"code":"E1","detail":"x"}]})", QStringLiteral(R"({"code":"E1","detail":"x"})")},
      {R"({"messages":[{"item1":"  ","item2":"دوم"}]})", QStringLiteral(R"({"item1":"  ","item2":"دوم"})")},
      {R"({"message":12})", QStringLiteral("12")},
      // Found by fuzzing: a number beyond the 64-bit range was cast to an integer (undefined).
      {R"({"message":1e300})", QStringLiteral("1e+300")},
  };
  for (const Case& c : cases) {
    // QJsonDocument parses only an object or an array at the top level. Wrapping the body in
    // brackets and taking element 0 lets a bare string go through the same table.
    const QJsonValue body = QJsonDocument::fromJson("[" + c.body + "]").array().at(0);
    EXPECT_EQ(ApiFailure::messageFromBody(body), c.message) << c.body.toStdString();
  }
}

TEST(ApiFailure, ReportHidesQueryValuesAndSensitiveBodyEntries) {
  // The entries sit inside an array inside an object, so hiding has to reach every depth. Their
  // names vary in case and separator, as in Access_Token and access-token. The key note is
  // harmless, but its text carries a token and has to lose it too, while name must survive.
  const QJsonObject body{
      {QStringLiteral("message"), QStringLiteral("Refused")},
      {QStringLiteral("data"),
       QJsonObject{{QStringLiteral("mobile"), QStringLiteral("09121234567")},
                   {QStringLiteral("items"), QJsonArray{QJsonObject{{QStringLiteral("Access_Token"), QStringLiteral("eyJsecret")},
                                                                    {QStringLiteral("jwt"), QStringLiteral("eyJjwt")},
                                                                    {QStringLiteral("rtoken"), QStringLiteral("r-secret")},
                                                                    {QStringLiteral("newPassword"), QStringLiteral("hunter2")},
                                                                    {QStringLiteral("code"), QStringLiteral("4321")},
                                                                    {QStringLiteral("authToken"), QStringLiteral("auth-secret")},
                                                                    {QStringLiteral("idToken"), QStringLiteral("id-secret")},
                                                                    {QStringLiteral("access-token"), QStringLiteral("dash-secret")},
                                                                    {QStringLiteral("Client_Secret"), QStringLiteral("client-secret")},
                                                                    {QStringLiteral("note"), QStringLiteral("retry with token=tok-secret")},
                                                                    {QStringLiteral("name"), QStringLiteral("ماندگار")}}}}}}};
  const ApiFailure failure = ApiFailure::fromDio(httpError(400, body));

  // "b=2&a=secret" turns into the sorted names with each value replaced by an ellipsis.
  EXPECT_EQ(failure.path(), QStringLiteral("/api/Seller/Orders?a=…&b=…"));
  const QString report = failure.report();
  // "secret&" is how the query value would show up if it were kept after sorting, as in
  // a=secret&b=2.
  for (const char* secret : {"09121234567", "eyJsecret", "eyJjwt", "r-secret", "hunter2", "4321", "secret&", "auth-secret",
                             "id-secret", "dash-secret", "client-secret", "tok-secret"})
    EXPECT_FALSE(report.contains(QLatin1String(secret))) << secret;
  EXPECT_TRUE(report.contains(QStringLiteral("ماندگار")));
  // The head has a fixed order: message, request, HTTP status, error type, then the body. "get" is
  // shown in capitals, and as "Refused" is not Persian, the first line holds a general sentence
  // instead.
  EXPECT_TRUE(report.startsWith(QStringLiteral("پیام: ارتباط با سرور انجام نشد.\nدرخواست: GET /api/Seller/Orders?a=…&b=…\nکد HTTP: 400\nنوع خطا: badResponse\nپاسخ سرور:\n{")));
  EXPECT_TRUE(report.contains(QStringLiteral("\n  \"data\": {"))) << "indented by two";
  // Found by fuzzing: a bare number body beyond the 64-bit range was cast to an integer.
  EXPECT_EQ(ApiFailure::safeBody(QJsonValue(4e101)), QStringLiteral("4e+101"));
}

TEST(ApiFailure, PlainTextBodiesLoseTheirCredentials) {
  struct Case {
    QString body;
    QStringList hidden;
    // Text that must still be there, so that emptying the whole body would not pass.
    QString kept;
  };
  const QList<Case> cases = {
      {QStringLiteral("invalid refresh_token=r-1 for mobile"), {QStringLiteral("r-1")}, QStringLiteral("invalid refresh_token=")},
      {QStringLiteral("<h1>500</h1> password: hunter2; otp=4821"), {QStringLiteral("hunter2"), QStringLiteral("4821")}, QStringLiteral("<h1>500</h1>")},
      {QStringLiteral("Authorization: Bearer abc.def-ghi rejected"), {QStringLiteral("abc.def-ghi")}, QStringLiteral("rejected")},
      {QStringLiteral("{not json, \"accessToken\": \"a-1\", clientSecret=s-1"), {QStringLiteral("a-1"), QStringLiteral("s-1")}, QStringLiteral("{not json")},
      {QStringLiteral("token eyJhbGciOi.eyJzdWIiOi.sig expired"), {QStringLiteral("eyJhbGciOi")}, QStringLiteral("expired")},
      // A value after a blank, a name in Persian, and a value with blanks of its own.
      {QStringLiteral("your code is 123456, use it"), {QStringLiteral("123456")}, QStringLiteral("your code is [redacted], use it")},
      {QStringLiteral("خطا: کد: ۱۲۳۴"), {QStringLiteral("۱۲۳۴")}, QStringLiteral("خطا: کد: ")},
      {QStringLiteral("رمز=نه ده یازده"), {QStringLiteral("نه"), QStringLiteral("یازده")}, QStringLiteral("رمز=")},
      {QStringLiteral("password=two words"), {QStringLiteral("two"), QStringLiteral("words")}, QStringLiteral("password=")},
      {QStringLiteral("كد شما ۱۲۳ ۴۵۶ است"), {QStringLiteral("۱۲۳"), QStringLiteral("۴۵۶")}, QStringLiteral("است")},
      {QStringLiteral("گذرواژه: a b\nnext line"), {QStringLiteral("a b")}, QStringLiteral("next line")},
      // The value ends where the list's next entry begins, or at its closing quote.
      {QStringLiteral("password=two words, user=ali"), {QStringLiteral("two words")}, QStringLiteral(", user=ali")},
      {QStringLiteral("{broken \"otp\": \"12 34\", \"name\": \"x\""), {QStringLiteral("12 34")}, QStringLiteral("\"name\": \"x\"")},
  };
  for (const Case& c : cases) {
    // A JSON string value stands for a body that was not JSON, so hiding has to work on the text
    // itself instead of on keys.
    const std::optional<QString> body = ApiFailure::safeBody(QJsonValue(c.body));
    // Stops the test here when nothing comes back, since the next lines dereference the optional.
    ASSERT_TRUE(body) << c.body.toStdString();
    for (const QString& secret : c.hidden) EXPECT_FALSE(body->contains(secret)) << body->toStdString();
    EXPECT_TRUE(body->contains(c.kept)) << body->toStdString();
  }
}

// Words that only contain a name, and a code's name without a number after it, keep the text readable.
TEST(ApiFailure, PlainTextWithoutASecretStaysAsItIs) {
  for (const char* text : {"barcode reader failed", "response decoded as text", "Invalid code for this user"}) {
    const QString body = QString::fromUtf8(text);
    EXPECT_EQ(ApiFailure::safeBody(QJsonValue(body)), body) << text;
  }
  // The Persian word for code is followed by words here, not digits, so nothing is hidden; "کد:
  // ۱۲۳۴" in the table above loses its number.
  EXPECT_EQ(ApiFailure::safeBody(QJsonValue(QStringLiteral("کد تخفیف نامعتبر است"))), QStringLiteral("کد تخفیف نامعتبر است"));
}

TEST(ApiFailure, LongBodiesAreCutAt4000Characters) {
  const QString big(5000, QLatin1Char('a'));
  const std::optional<QString> body = ApiFailure::safeBody(QJsonValue(big));
  ASSERT_TRUE(body);
  // The first 4000 characters plus a line break and an ellipsis: 5000 come in, 4002 go out.
  EXPECT_EQ(body->size(), 4000 + 2);
  EXPECT_TRUE(body->endsWith(QStringLiteral("\n…")));
}

TEST(PictureUploadFailure, NamesTheStatusAfterTheSentence) {
  // Only 413 names the size limit here; 500 gets the general upload sentence. The status is
  // written in Latin digits although the sentence uses Persian ones. Without a response there is
  // no number to give, so the last case has no bracket.
  EXPECT_EQ(pictureUploadFailure(httpError(413)).message(),
            QStringLiteral("حجم تصویر بیشتر از ۱۵ مگابایت است؛ تصویر کوچکتری انتخاب کنید. (کد 413)"));
  EXPECT_EQ(pictureUploadFailure(httpError(500)).message(), QStringLiteral("آپلود تصویر انجام نشد. (کد 500)"));
  EXPECT_EQ(pictureUploadFailure(httpError(std::nullopt)).message(),
            QStringLiteral("ارتباط با سرور آپلود تصویر برقرار نشد؛ اینترنت را بررسی کنید."));
}

}  // namespace
}  // namespace brivel
