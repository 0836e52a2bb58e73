// The tolerant readers of core/utils on any value and any text: the JSON field readers, dates,
// amounts, mobile numbers, pet sizes, licence plates and the input formatters (with any selection).
#include <QJsonDocument>
#include <QJsonParseError>

#include <cstdlib>

#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/utils/iran_plate_parts.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/state_error.h"
#include "tests/fuzz/fuzz_support.h"

using namespace brivel;

namespace {

void readValue(const QJsonValue& value) {
  (void)jsonText(value);
  (void)jsonInteger(value);
  (void)jsonNumber(value);
  (void)jsonBool(value);
  (void)parseTehranWallClock(value);
  (void)parseUtc(value);
}

void readObject(const QJsonObject& object) {
  const JsonKeys keys{"id", "Id", "amount", "date", "createDate", "list", "data"};
  (void)jsonValue(object, keys);
  (void)jsonText(object, keys);
  (void)jsonInteger(object, keys);
  (void)jsonNumber(object, keys);
  (void)jsonBool(object, keys);
  (void)parseTehranWallClock(jsonValue(object, keys));
  (void)jsonObject(object, keys);
  (void)jsonArray(object, keys);
  (void)petSizesFromJson(object);
  (void)packageAcceptsPetSizes(object, parsePetSizes(jsonText(object, {"petSizes", "size"})));
  for (auto it = object.begin(); it != object.end(); ++it) readValue(it.value());
}

void readText(const QString& text) {
  (void)parseUtc(text);
  (void)parseTehranWallClock(text);
  (void)formatJalali(text);
  (void)parseAmount(text);
  (void)amountDigits(text);
  (void)normalizeMobile(text);
  const QStringList sizes = parsePetSizes(text);
  if (validPetSizes(sizes)) (void)joinPetSizes(sizes);
  try {
    (void)petSizesBody(text);
  } catch (const StateError&) {
    // An invalid set is refused; that is the reader's answer, not a fault.
  }
  (void)petSizesLabel(text);
  // A plate's groups are whole digit groups of their lengths.
  if (const auto plate = IranPlateParts::parse(text)) {
    if (plate->letter.isEmpty() || plate->right.size() != 3 || plate->left.size() != 2 || (!plate->city.isEmpty() && plate->city.size() != 2))
      std::abort();
  }
}

// A formatter's answer must be a text with a selection inside it.
void format(const TextInputFormatter& formatter, const TextEditValue& edited) {
  const auto shown = formatter.formatEdit(edited);
  if (!shown) return;
  const auto inside = [&](int offset) { return offset >= -1 && offset <= shown->text.size(); };
  if (!inside(shown->selectionBase) || !inside(shown->selectionExtent)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  if (const std::optional<QJsonArray> values = fuzz::jsonValuesOf(bytes)) {
    for (const QJsonValue& value : *values) {
      readValue(value);
      if (value.isObject()) readObject(value.toObject());
    }
  }

  const QString text = QString::fromUtf8(bytes);
  readText(text);
  // The first two bytes place the selection, anywhere (also outside the text).
  const int base = size > 0 ? int(data[0]) - 8 : -1;
  const int extent = size > 1 ? int(data[1]) - 8 : -1;
  const TextEditValue edited{text, base, extent};
  format(LatinDigitsFormatter(), edited);
  format(LatinDigitsFormatter(11), edited);
  format(AmountInputFormatter(), edited);
  format(AmountInputFormatter(12), edited);
  format(LatinDecimalFormatter(), edited);
  return 0;
}
