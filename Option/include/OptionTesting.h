#pragma once
// Test hook: puts the library back into the state of a freshly started
// process (record with its defaults, file store never loaded, provisioning
// read again). Only tests call it.

#include "OptionCtrl.h"
