#include "WaybillPdf.h"

#include <zint.h>

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

#include "DemoOrders.h"

namespace sim {
namespace {

// Everything is drawn in points: the writer's resolution is 72 dpi.
constexpr int kPointsPerInch = 72;
constexpr double kMargin = 8;
constexpr double kLine = 1;
constexpr size_t kLongestBarcode = 40;

QString Utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The CJK font the system has (Debian's fonts-wqy-microhei, or Noto CJK).
QFont WaybillFont(double points, bool bold = false) {
  QFont font;
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans CJK")});
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// The shown number: printable ASCII only, at most 40 characters.
std::string ShownNumber(const std::string& waybillNumber) {
  std::string shown;
  for (const char c : waybillNumber) {
    if (c > ' ' && c < 127) shown += c;
    if (shown.size() == kLongestBarcode) break;
  }
  return shown;
}

// Points as inches: "4", "3.5".
std::string Inches(unsigned points) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(points) / kPointsPerInch);
  return text;
}

struct SymbolDelete {
  void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

// Code 128 wants 10 modules of white on either side; a module of at most 2
// points (0.7 mm) reads well on a label printer.
constexpr double kQuietModules = 10;
constexpr double kLargestModule = 2;

// The Code 128 bars of `text`, as tall as `area` and centred in it with their
// quiet zones.
void DrawCode128(QPainter& painter, const std::string& text, const QRectF& area) {
  const std::unique_ptr<zint_symbol, SymbolDelete> symbol(ZBarcode_Create());
  if (!symbol || text.empty()) return;
  symbol->symbology = BARCODE_CODE128;
  symbol->show_hrt = 0;  // the number is drawn as text below the bars
  if (ZBarcode_Encode_and_Buffer_Vector(symbol.get(), reinterpret_cast<const unsigned char*>(text.data()),
                                        static_cast<int>(text.size()), 0) >= ZINT_ERROR ||
      !symbol->vector || symbol->vector->width <= 0 || symbol->width <= 0) {
    return;
  }
  const double modules = symbol->width;
  const double module = std::min(kLargestModule, area.width() / (modules + 2 * kQuietModules));
  const double scale = module * modules / symbol->vector->width;  // points per unit of zint's drawing
  const double left = area.left() + (area.width() - module * modules) / 2;
  for (const zint_vector_rect* bar = symbol->vector->rectangles; bar; bar = bar->next) {
    painter.fillRect(QRectF(left + bar->x * scale, area.top(), bar->width * scale, area.height()), Qt::black);
  }
}

class WaybillPainter {
 public:
  WaybillPainter(QPainter& painter, LabelPage page) : m_painter(painter), m_page(page) {
    m_painter.setPen(QPen(Qt::black, kLine));
  }

  void Draw(const std::string& number, const DemoParties& parties) {
    const double width = m_page.width - 2 * kMargin;
    const double bottom = m_page.height - kMargin;
    m_painter.drawRect(QRectF(kMargin, kMargin, width, bottom - kMargin));
    double y = kMargin;
    Text(QRectF(kMargin + 8, y, width - 16, 34), WaybillFont(17, true), "蕨谷速运", Qt::AlignLeft | Qt::AlignVCenter);
    Text(QRectF(kMargin + 8, y, width - 16, 34), WaybillFont(11), "标准快递  电子面单", Qt::AlignRight | Qt::AlignVCenter);
    y = Rule(y + 34);
    const std::string code = WaybillBarcodeText(number);
    const std::string shown = ShownNumber(number);
    DrawCode128(m_painter, code, QRectF(kMargin, y + 10, width, 60));
    Text(QRectF(kMargin, y + 72, width, 20), WaybillFont(13, true), "运单号：" + shown, Qt::AlignCenter);
    y = Rule(y + 96);
    y = Party(y, "收", parties.recipient, 14, 12, 100);
    y = Party(y, "寄", parties.sender, 11, 9.5, 76);
    Text(QRectF(kMargin + 8, y, width - 16, 24), WaybillFont(10),
         "托寄物：文件    件数：1    面单：" + Inches(m_page.width) + "*" + Inches(m_page.height),
         Qt::AlignLeft | Qt::AlignVCenter);
    y = Rule(y + 24);
    // The signature fills a 4*6 label to its end; a taller one has the
    // recipient's stub below it.
    const double signEnd = std::min(y + 86, bottom);
    Text(QRectF(kMargin + 8, y + 8, width - 16, 18), WaybillFont(10), "签收人：              签收时间：    年  月  日",
         Qt::AlignLeft | Qt::AlignVCenter);
    Text(QRectF(kMargin + 8, y + 34, width - 16, signEnd - y - 38), WaybillFont(8),
         "快件送达收件人地址，经收件人或收件人允许的代收人签字，视为送达。", Qt::AlignLeft | Qt::TextWordWrap);
    if (bottom - signEnd >= 120) Stub(signEnd, code, shown, parties);
  }

 private:
  double Rule(double y) {
    m_painter.drawLine(QPointF(kMargin, y), QPointF(m_page.width - kMargin, y));
    return y;
  }

  void Text(const QRectF& box, const QFont& font, const std::string& text, int flags) {
    m_painter.setFont(font);
    m_painter.drawText(box, flags, Utf8(text));
  }

  // A block of one party: its mark ("收", "寄") in a column of its own, the
  // name and phone, the address below. Answers the block's lower rule.
  double Party(double y, const char* mark, const DemoParty& party, double nameSize, double addressSize,
               double height) {
    const double column = 34;
    Text(QRectF(kMargin, y, column, height), WaybillFont(20, true), mark, Qt::AlignCenter);
    m_painter.drawLine(QPointF(kMargin + column, y), QPointF(kMargin + column, y + height));
    const double left = kMargin + column + 8;
    const double width = m_page.width - kMargin - 8 - left;
    Text(QRectF(left, y + 6, width, nameSize + 8), WaybillFont(nameSize, true),
         std::string(party.name) + "  " + party.phone, Qt::AlignLeft | Qt::AlignVCenter);
    Text(QRectF(left, y + nameSize + 18, width, height - nameSize - 22), WaybillFont(addressSize), party.address,
         Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap);
    return Rule(y + height);
  }

  // The recipient's part of a 4*8 waybill, below a dashed cut line: the code
  // again, who receives and who sends.
  void Stub(double y, const std::string& code, const std::string& shown, const DemoParties& parties) {
    const double width = m_page.width - 2 * kMargin;
    m_painter.save();
    m_painter.setPen(QPen(Qt::black, kLine, Qt::DashLine));
    m_painter.drawLine(QPointF(kMargin, y), QPointF(m_page.width - kMargin, y));
    m_painter.restore();
    Text(QRectF(kMargin + 8, y + 4, width - 16, 16), WaybillFont(9, true), "收件联", Qt::AlignLeft | Qt::AlignVCenter);
    DrawCode128(m_painter, code, QRectF(kMargin, y + 22, width, 40));
    Text(QRectF(kMargin, y + 63, width, 14), WaybillFont(9), shown, Qt::AlignCenter);
    const auto line = [&](double top, const std::string& text) {
      Text(QRectF(kMargin + 8, top, width - 16, 14), WaybillFont(8.5), text, Qt::AlignLeft | Qt::AlignVCenter);
    };
    const DemoParty& recipient = parties.recipient;
    line(y + 82, "收件人：" + std::string(recipient.name) + "  " + recipient.phone);
    line(y + 97, "地址：" + std::string(recipient.address));
    line(y + 112, "寄件人：" + std::string(parties.sender.name) + "  " + parties.sender.phone);
  }

  QPainter& m_painter;
  const LabelPage m_page;
};

}  // namespace

std::string WaybillBarcodeText(const std::string& waybillNumber) {
  const std::string shown = ShownNumber(waybillNumber);
  return !shown.empty() && shown == waybillNumber ? shown : std::string();
}

std::string WaybillPdf(const std::string& waybillNumber, LabelPage page) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  // The font database is shared; one waybill is drawn at a time.
  static std::mutex drawing;
  const std::lock_guard guard(drawing);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter writer(&buffer);
    writer.setResolution(kPointsPerInch);
    writer.setPageSize(QPageSize(QSizeF(page.width, page.height), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setCreator(QStringLiteral("shipdesk-simulator"));
    writer.setTitle(Utf8("运单 " + ShownNumber(waybillNumber)));
    QPainter painter(&writer);
    if (!painter.isActive()) return {};
    WaybillPainter(painter, page).Draw(waybillNumber, PartiesOf(waybillNumber));
  }
  return bytes.toStdString();
}

}  // namespace sim
