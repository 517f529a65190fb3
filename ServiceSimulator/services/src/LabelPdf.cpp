#include "LabelPdf.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <iterator>

namespace sim {

LabelPage LabelPageFor(const std::string& sizeText) {
  const size_t star = sizeText.find('*');
  if (star == std::string::npos) return {};
  const double width = std::atof(sizeText.substr(0, star).c_str());
  const double height = std::atof(sizeText.substr(star + 1).c_str());
  if (width < 2 || width > 12 || height < 3 || height > 12) return {};
  return {static_cast<unsigned>(width * 72 + 0.5), static_cast<unsigned>(height * 72 + 0.5)};
}

std::string LabelPdf(const std::string& orderId, LabelPage page, bool recoverableError) {
  std::string shownId;  // letters, digits and "-" only: nothing to escape in a PDF string
  for (char c : orderId.substr(0, 40))
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') shownId += c;
  const unsigned top = page.height;
  std::string content = recoverableError ? "24 40 re f\n" : "";
  content += "BT /F1 28 Tf 24 " + std::to_string(top - 52) + " Td (Shipdesk label) Tj ET\nBT /F1 16 Tf 24 " +
             std::to_string(top - 82) + " Td (" + shownId + ") Tj ET\n";
  std::uint32_t seed = 12345;
  while (content.size() < 100000) {
    seed = seed * 1103515245u + 12345u;
    const unsigned x = 24 + (seed >> 8) % (page.width - 48);
    const unsigned y = 40 + (seed >> 16) % (top - 152);
    content += std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(1 + (seed >> 4) % 3) + " 24 re f\n";
  }
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(page.width) + " " + std::to_string(top) +
          "] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::string xref = "xref\n0 6\n0000000000 65535 f \n";
  for (size_t i = 0; i < std::size(objects); ++i) {
    char offset[32];
    std::snprintf(offset, sizeof offset, "%010zu 00000 n \n", pdf.size());
    xref += offset;
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xrefAt = pdf.size();
  pdf += xref + "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(xrefAt) + "\n%%EOF\n";
  return pdf;
}

}  // namespace sim
