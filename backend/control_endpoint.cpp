// "/__control/" on the API host: what tests tell the back end over HTTP. Not part of the real
// API; answered only to loopback peers, never logged and never faulted.
#include "backend/dev_backend.h"
#include "backend/envelope.h"
#include "backend/routes/routes.h"

#include <QJsonDocument>

namespace brivel::backend {
namespace {

// The reason goes out as the envelope's message with null data, so the caller can read which field
// of its call was refused.
HttpResponse badRequest(const QString& why) {
  return HttpResponse::json(400, envelope(false, QJsonValue::Null, why));
}

}  // namespace

// Fills control_, a router apart from the three host routers, so these paths are answered through
// handleControl() and not through serve(). The handlers work on the same members as the in-process
// methods, so a test may mix both ways. Access::Public has no effect here: handleControl() looks
// at the peer address and does not read match.access.
void DevBackend::registerControlRoutes() {
  control_.post(
      QStringLiteral("/__control/faults"),
      [this](RouteContext& ctx) {
        QString error;
        // The whole rule is checked before addFault() sees it, so a refused rule leaves the fault
        // table as it was.
        const auto rule = FaultRule::fromJson(ctx.body(), &error);
        if (!rule) return badRequest(error);
        return ok(QJsonObject{{QStringLiteral("id"), addFault(*rule)}});
      },
      Access::Public);
  control_.get(
      QStringLiteral("/__control/faults"),
      [this](RouteContext&) {
        QJsonArray rules;
        // "times" in this list is what is left of a rule, because take() counts down in the stored
        // rule and removes it when used up.
        for (const FaultRule& rule : faults()) rules.append(rule.toJson());
        return ok(rules);
      },
      Access::Public);
  control_.del(
      QStringLiteral("/__control/faults"),
      [this](RouteContext&) {
        clearFaults();
        return ok();
      },
      Access::Public);
  control_.get(
      QStringLiteral("/__control/log"),
      [this](RouteContext&) {
        QJsonArray entries;
        // Control calls are answered before handle() builds a log entry, so reading the log does
        // not add to it.
        for (const LoggedRequest& entry : log_) entries.append(entry.toJson());
        return ok(entries);
      },
      Access::Public);
  control_.del(
      QStringLiteral("/__control/log"),
      [this](RouteContext&) {
        clearRequestLog();
        return ok();
      },
      Access::Public);
  control_.get(
      QStringLiteral("/__control/clock"),
      [this](RouteContext&) {
        return ok(QJsonObject{{QStringLiteral("nowMs"), nowMs()}, {QStringLiteral("offsetMs"), clockOffsetMs_}});
      },
      Access::Public);
  control_.post(
      QStringLiteral("/__control/clock"),
      [this](RouteContext& ctx) {
        const QJsonObject body = ctx.body();
        const QJsonValue ms = body.value(QStringLiteral("advanceMs"));
        const QJsonValue seconds = body.value(QStringLiteral("advanceSeconds"));
        if (!ms.isDouble() && !seconds.isDouble()) return badRequest(QStringLiteral("\"advanceMs\" or \"advanceSeconds\" is required"));
        // "advanceMs" wins when both are numbers. {"advanceSeconds": 1.5} gives 1500 ms; a
        // fraction of a millisecond is cut off by the cast below. The step is added to the present
        // offset, so two calls of 1500 move the clock by 3000.
        const double by = ms.isDouble() ? ms.toDouble() : seconds.toDouble() * 1000.0;
        advanceClock(std::chrono::milliseconds(qint64(by)));
        return ok(QJsonObject{{QStringLiteral("nowMs"), nowMs()}, {QStringLiteral("offsetMs"), clockOffsetMs_}});
      },
      Access::Public);
  control_.post(
      QStringLiteral("/__control/notifications"),
      [this](RouteContext& ctx) {
        QString error;
        const std::optional<QJsonObject> item = addInboxNotification(state_, ctx.body(), &error);
        if (!item) return badRequest(error);
        return ok(*item);
      },
      Access::Public);
  control_.post(
      QStringLiteral("/__control/consultation/messages"),
      [this](RouteContext& ctx) {
        QString error;
        const std::optional<QJsonObject> item = addCustomerConsultationMessage(state_, ctx.body(), &error);
        if (!item) return badRequest(error);
        return ok(*item);
      },
      Access::Public);
  // These calls share one shape: a function that takes the state and the body and returns the
  // resulting item, or none with an error text that is answered as 400. A new entry needs exactly
  // that signature, since the pairs in the list must have one common type.
  for (const auto& [path, apply] : {std::pair{"/__control/consultation/online", &setConsultationOwnerOnline},
                                     std::pair{"/__control/consultation/approve", &approveConsultationPackage},
                                     std::pair{"/__control/companion/type", &setCompanionTypeAvailable},
                                     std::pair{"/__control/membership", &setMembership},
                                     std::pair{"/__control/school/reserve", &addPaidSchoolReserve},
                                     std::pair{"/__control/role/reserve", &addWaitingRoleReserve},
                                     std::pair{"/__control/driver/offer", &addDriverOffer},
                                     std::pair{"/__control/driver/trip", &advanceDriverTrip},
                                     std::pair{"/__control/orders/add", &addProductOrder}}) {
    // The handler keeps its own copy of the function pointer, because the list it came from is
    // gone once the loop ends.
    control_.post(
        QLatin1String(path),
        [this, apply](RouteContext& ctx) {
          QString error;
          const std::optional<QJsonObject> item = apply(state_, ctx.body(), &error);
          if (!item) return badRequest(error);
          return ok(*item);
        },
        Access::Public);
  }
  control_.get(
      QStringLiteral("/__control/otp"),
      [this](RouteContext& ctx) {
        const auto code = oneTimeCodeFor(state_, ctx.query(QStringLiteral("mobile")));
        // A missing code is a 404 and not a 400, so a test can tell "nothing sent yet" from a
        // malformed call.
        if (!code) return failure(404, QStringLiteral("no code is waiting for this number"));
        return ok(*code);
      },
      Access::Public);
  control_.post(
      QStringLiteral("/__control/reset"),
      [this](RouteContext&) {
        QString error;
        // When the seed cannot be loaded the old store stays in place, but faults, log, sessions,
        // files and clock offset have been cleared already.
        if (!reset(&error)) return HttpResponse::json(500, envelope(false, QJsonValue::Null, error));
        return ok();
      },
      Access::Public);
}

// Checks run from the outside in: peer address, then path and method, then body. The handler
// therefore runs only for a loopback caller with a known route and either no body or a JSON
// object.
HttpResponse DevBackend::handleControl(const HttpRequest& request) {
  if (!request.peer.isLoopback()) return failure(403, text::forbidden);
  const Router::Match match = control_.match(request.method, request.path);
  if (!match.handler) return match.pathKnown ? failure(405, text::methodNotAllowed) : failure(404, text::notFound);
  RouteContext ctx(request, Origin::Api, match.params, state_);
  // The Content-Type is not looked at, unlike in serve(): a body that is present must parse as an
  // object, and an array is refused too. An empty body is let through for calls such as reset that
  // need none.
  if (!request.body.isEmpty()) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return badRequest(QStringLiteral("the body must be a JSON object"));
    ctx.setJson(doc.object());
  }
  return (*match.handler)(ctx);
}

}  // namespace brivel::backend
