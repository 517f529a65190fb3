#include "LoginTypes.h"

#include <tinyxml.h>

#include <cstring>
#include <new>

#include "platform/XmlGuard.h"

std::size_t AnsiPrefixLength(const char* text, std::size_t limit) {
  std::size_t length = 0;
  while (text[length]) {
    // A lead byte (0x81-0xFE) starts a two-byte character.
    const auto byte = static_cast<unsigned char>(text[length]);
    const std::size_t width = (byte >= 0x81 && byte <= 0xFE && text[length + 1]) ? 2 : 1;
    if (length + width > limit) break;
    length += width;
  }
  return length;
}

bool ParseLoginTypeXml(const char* xml, std::vector<LOGIN_TYPE_INFO*>& types) {
  TiXmlDocument document;
  // A list nested too deep for the recursive parser reads as no list.
  const char* text = xml ? xml : "";
  if (platform::XmlWithinLimits(text)) document.Parse(text, nullptr, TIXML_ENCODING_LEGACY);
  TiXmlNode* typesNode = document.FirstChild("types");
  TiXmlElement* typesElement = typesNode ? typesNode->ToElement() : nullptr;
  if (!typesElement) return true;
  TiXmlElement* entry = typesElement->FirstChildElement("type");
  if (!entry) return false;

  for (; entry; entry = entry->NextSiblingElement()) {
    auto* record = new (std::nothrow) LOGIN_TYPE_INFO{};
    if (!record) return false;
    const char* title = entry->Attribute("title");
    const char* name = entry->Attribute("name");
    if (!title || !name || std::strlen(name) >= sizeof record->name) {
      delete record;
      continue;
    }
    std::memcpy(record->title, title, AnsiPrefixLength(title, sizeof record->title - 1));
    std::memcpy(record->name, name, std::strlen(name));
    types.push_back(record);
  }
  return true;
}
