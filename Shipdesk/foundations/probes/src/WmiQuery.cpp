#include "WmiQuery.h"

#include "MachineFiles.h"
#include "WmiClasses.h"

CString GetWmiPropertyUntrimmed(const char* className, const char* propertyName,
                                const probes::MachineRoots& roots) {
  CString result;
  if (className == nullptr || propertyName == nullptr) return result;
  // Every object overwrites the result: the last one wins, as WMI's enumeration does.
  for (const probes::WmiObject& object : probes::SelectAll(className, roots)) {
    result = probes::VariantToString(object, propertyName);
  }
  return result;
}

CString GetWmiProperty(const char* className, const char* propertyName, const probes::MachineRoots& roots) {
  return probes::TrimWhiteSpace(GetWmiPropertyUntrimmed(className, propertyName, roots));
}

CString GetWmiProperty(const char* className, const char* propertyName) {
  return GetWmiProperty(className, propertyName, probes::MachineRoots{});
}
