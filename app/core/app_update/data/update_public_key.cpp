/*
 * Supplies the values updates are checked against, the manifest key and the signer thumbprints,
 * both from string macros set at build time.
 */
#include "app/core/app_update/data/update_public_key.h"

namespace brivel {

bool testUpdateKeyAllowed() {
#ifdef BRIVEL_ALLOW_TEST_UPDATE_KEY
  return true;
#else
  return false;
#endif
}

QString builtInUpdatePublicKey() {
#ifdef BRIVEL_ALLOW_TEST_UPDATE_KEY
  const QString overridden = qEnvironmentVariable("BRIVEL_UPDATE_PUBLIC_KEY").trimmed();
  // An override of nothing but spaces counts as unset.
  if (!overridden.isEmpty()) return overridden;
#endif
  return QStringLiteral(BRIVEL_UPDATE_PUBLIC_KEY);
}

// Order and duplicates are kept: " ab12 ,,CD34" gives AB12 and CD34.
QStringList parseSignerThumbprints(const QString& commaSeparated) {
  QStringList thumbprints;
  for (const QString& entry : commaSeparated.split(QLatin1Char(',')))
    if (const QString t = entry.trimmed().toUpper(); !t.isEmpty()) thumbprints << t;
  return thumbprints;
}

QStringList updateSignerThumbprints() { return parseSignerThumbprints(QStringLiteral(BRIVEL_UPDATE_SIGNER_THUMBPRINTS)); }

}  // namespace brivel
