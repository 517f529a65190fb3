#pragma once
// The Windows combo box's CB_SELECTSTRING on a QComboBox: search from the
// entry after `startAfter` (-1: from the first), wrap around, and select the
// first entry whose text begins with `prefix`, letters compared without
// regard to case. Returns the selected index, -1 (selection unchanged) when
// nothing matches.

#include <string>

class QComboBox;

int SelectStringFrom(QComboBox& combo, int startAfter, const std::string& ansiPrefix);
