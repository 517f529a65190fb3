#pragma once
// The common start of the build's picture writers (tools that draw bitmaps
// and icons and save them as files the build compiles in): the output folder
// from the command line, its subfolders, and a GUI application without a
// screen, which text drawing needs.

#include <QDir>
#include <QStringList>

#include <functional>

// Runs `write` on the output folder named by argv[1] once `subfolders` exist
// in it; the process's exit code (2 for a wrong command line, 1 when a folder
// or a picture could not be written).
int RunPictureWriter(int argc, char** argv, const QStringList& subfolders, const std::function<bool(const QDir&)>& write);
