/*
 * Feeds hand-written bodies straight to parseMultipart, without a server, and compares the data of
 * the parts it returns. A refused body gives no list at all, not an empty one.
 */
#include "backend/http/multipart.h"

#include <gtest/gtest.h>

namespace brivel::backend {
namespace {

TEST(Multipart, BodiesSplitIntoPartsThatLieInsideTheBody) {
  struct Case {
    const char* what;
    QByteArray contentType;
    QByteArray body;
    std::optional<QList<QByteArray>> data;  // each part's data; none: refused
  };
  const QByteArray type = "multipart/form-data; boundary=b";
  // The line break before a delimiter belongs to the delimiter, so "first" ends without it. Where
  // no line break is left after a part's blank line, "--b" counts as data, which decides the last
  // two rows.
  const Case cases[] = {
      {"two parts", type,
       "--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nfirst\r\n--b\r\n\r\nsecond\r\n--b--\r\n",
       QList<QByteArray>{"first", "second"}},
      {"quoted boundary", "multipart/form-data; boundary=\"x y\"", "--x y\r\n\r\nplain\r\n--x y--",
       QList<QByteArray>{"plain"}},
      {"no boundary", "multipart/form-data", "--b\r\n\r\nx\r\n--b--", std::nullopt},
      {"not multipart", "application/json; boundary=b", "--b\r\n\r\nx\r\n--b--", std::nullopt},
      {"no closing delimiter", type, "--b\r\n\r\nx", std::nullopt},
      // Found by fuzzing: a part without headers whose delimiter follows at once took the rest of
      // the body as its data.
      {"headerless part, delimiter at once", type, "--b\r\n\r\n--b\r\nContent-Type: a\r\n\r\nx\r\n--b--",
       QList<QByteArray>{"--b\r\nContent-Type: a\r\n\r\nx"}},
      {"headerless part, nothing after", type, "--b\r\n\r\n--b--", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parts = parseMultipart(c.contentType, c.body);
    // Must stop the row on a mismatch, because the expected list is dereferenced below.
    ASSERT_EQ(parts.has_value(), c.data.has_value());
    if (!parts) continue;
    QList<QByteArray> data;
    for (const MultipartPart& part : *parts) data.append(part.data);
    EXPECT_EQ(data, *c.data);
  }
}

}  // namespace
}  // namespace brivel::backend
