#pragma once
// A single-property query in WMI's terms (class and property, as in
// "Select * from <class>"), answered on Linux from the machine itself:
//   Win32_Processor.ProcessorID   CPUID leaf 1, EDX then EAX as 16 upper-case
//                                 hex digits (the value Windows reports)
//   Win32_BaseBoard.SerialNumber  <sys>/class/dmi/id/board_serial (root only)
// Names match without regard to case, as WQL does. Any other class or property,
// or a value this process cannot read, gives "". A board whose firmware holds no
// serial (the kernel shows an empty file) gives "NULL", as WMI's null value.
//
// Windows needed COM on the calling thread and gave "" when the thread had COM
// already; there is no COM here, so that case does not exist and the query
// always reads. It runs synchronously on the calling thread and keeps no state.

#include "MachineRoots.h"
#include "platform/WinTypes.h"

// The property of the last object the class returns, white space trimmed at both
// ends; "" on any failure.
CString GetWmiProperty(const char* className, const char* propertyName);
CString GetWmiProperty(const char* className, const char* propertyName, const probes::MachineRoots& roots);

// The same value untrimmed (a serial the firmware pads with blanks keeps them),
// for callers that show the value as the machine reports it.
CString GetWmiPropertyUntrimmed(const char* className, const char* propertyName,
                                const probes::MachineRoots& roots = {});
