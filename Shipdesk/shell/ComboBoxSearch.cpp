#include "ComboBoxSearch.h"

#include <QComboBox>

#include "platform/CodePage.h"

int SelectStringFrom(QComboBox& combo, int startAfter, const std::string& ansiPrefix) {
  const int count = combo.count();
  if (count == 0) return -1;
  const QString prefix = QString::fromStdU16String(platform::AnsiToUtf16(ansiPrefix));
  const int first = (startAfter < -1 || startAfter >= count) ? 0 : startAfter + 1;
  for (int step = 0; step < count; ++step) {
    const int index = (first + step) % count;
    if (combo.itemText(index).startsWith(prefix, Qt::CaseInsensitive)) {
      combo.setCurrentIndex(index);
      return index;
    }
  }
  return -1;
}
