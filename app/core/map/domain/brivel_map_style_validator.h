// Checks a MapLibre style before the map is given it: the shape the map needs (version 8, the
// secure PMTiles source, layers with ids and known source layers, the roads drawn) and no
// properties of the retired tile schema.
#pragma once

#include <QString>
#include <QStringList>

namespace brivel {

struct BrivelMapStyleValidation {
  // English texts; the style is accepted when there are none.
  QStringList problems;

  bool isValid() const { return problems.isEmpty(); }
};

class BrivelMapStyleValidator {
 public:
  // Never fails: malformed JSON is itself a problem.
  static BrivelMapStyleValidation validate(const QString& text);
};

}  // namespace brivel
