#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// Keys under which names count as one. Both take UTF-8; bytes that are not valid UTF-8 are
// replaced, so a key never fails.

// Full Unicode case folding: "WALLY", "Wally" and "wally" share one key, as do "STRASSE" and
// "straße".
QByteArray FoldedName(QByteArrayView name);

// Keys of Unicode's look-alike mapping (the confusable skeleton), taken of the name in lower
// and in upper case and folded: names that share any key look alike in some case, as "wally",
// "WALLY", "wa11y" and the Cyrillic "waӏӏy" do, or "corn" and "com".
QList<QByteArray> LookAlikeKeys(QByteArrayView name);
