#pragma once
// The process-wide application log. Start-up creates it before the login;
// until then (and in tests that do not set it) it is null, so every writer
// checks it first.

class CLogger;

extern CLogger* g_pAppLogger;

// Writes a fixed text, given in UTF-8, at level 1 ("ER") as code page 936
// bytes; nothing while there is no logger.
void LogErrorText(const char* utf8Text);
