#include "MiniNewsWnd.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QScreen>

#include "ElidedText.h"
#include "NewsDisplayText.h"
#include "NewsResources.h"
#include "platform/gui/QtText.h"

using platform::gui::AnsiToQString;

namespace {

const QRect kFrameSource(0, 0, 80, 60);
// The frame's middle in the skin: corners are 35 x 25 above, 35 x 30 below.
const int kCornerWidth = 35;
const int kTopHeight = 25;
const int kBottomHeight = 30;
const int kCloseRow = 60;
const int kViewRow = 80;
const QColor kTextColor(12, 78, 124);
const QColor kTextHoverColor(22, 122, 235);
const QRgb kTransparentKey = qRgb(255, 0, 255);
// A single line of the tip shows far fewer characters than this; a longer
// text is cut before it is measured, so a megabyte title costs nothing.
const qsizetype kMostLineCharacters = 512;

QString OneLine(const QString& text) { return text.left(kMostLineCharacters).simplified(); }

QImage KeyedCopy(const QImage& skin) {
  QImage keyed = skin.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < keyed.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
    for (int x = 0; x < keyed.width(); ++x)
      if ((line[x] & 0xFFFFFF) == (kTransparentKey & 0xFFFFFF)) line[x] = 0;
  }
  return keyed;
}

}  // namespace

CMiniNewsWnd::CMiniNewsWnd()
    : QWidget(nullptr,
              Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus) {
  // The tip never takes the keyboard from the user's work: like a tool tip
  // it is never activated, kept out of the task bar and above other windows
  // (no window manager manages it).
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setMouseTracking(true);
  setCursor(Qt::ArrowCursor);
  m_normalFont = QApplication::font();
  m_boldFont = m_normalFont;
  m_boldFont.setWeight(QFont::Bold);
}

CMiniNewsWnd::~CMiniNewsWnd() = default;

int CMiniNewsWnd::LoadSkin(int bitmapId, platform::gui::COLORREF captionColor) {
  const QImage skin = LoadNewsBitmap(bitmapId);
  if (skin.isNull()) return 0;
  m_skin = skin.convertToFormat(QImage::Format_RGB32);
  m_skinKeyed = KeyedCopy(m_skin);
  m_captionColor = captionColor;
  Refresh();
  return 1;
}

int CMiniNewsWnd::Create(const std::string& caption, QWidget* parent, int width, int height) {
  if (m_created) return 0;
  if (parent) setParent(parent, windowFlags());
  setWindowTitle(AnsiToQString(caption));
  setFixedSize(width, height);
  move(0, 0);
  m_items.clear();
  auto add = [this](int kind, int x, int y, int w, int h) {
    MININEWS_ITEM item;
    item.kind = kind;
    item.x = x;
    item.y = y;
    item.width = w;
    item.height = h;
    item.rect = QRect(x, y, w, h);
    m_items.push_back(item);
  };
  add(MININEWS_ITEM::Close, width - 40, 1, 40, 18);
  add(MININEWS_ITEM::View, width - 55, height - 25, 50, 20);
  add(MININEWS_ITEM::Title, 8, 26, width - 16, 20);
  add(MININEWS_ITEM::Text, 8, 51, width - 16, height - 86);
  // The rounded region of (0,0)-(w+1,h+1) with 5 x 5 corner ellipses.
  QPainterPath rounded;
  rounded.addRoundedRect(QRectF(0, 0, width + 1, height + 1), 2.5, 2.5);
  setMask(QRegion(rounded.toFillPolygon().toPolygon()));
  m_created = true;
  return 1;
}

int CMiniNewsWnd::SetContent(const std::string& caption, const std::string& title, const std::string& text) {
  if (m_items.empty()) return 0;
  m_items[MININEWS_ITEM::Title].text = title;
  m_items[MININEWS_ITEM::Text].text = text;
  setWindowTitle(AnsiToQString(newsdesk::CutForDisplay(caption, newsdesk::kDisplayLineBytes)));
  Refresh();
  return 1;
}

void CMiniNewsWnd::Show(bool visible) {
  if (!visible) {
    hide();
    Refresh();
    return;
  }
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect work = screen->availableGeometry();
    move(work.right() + 1 - width(), work.bottom() + 1 - height());
  }
  QWidget::show();
  Refresh();
}

int CMiniNewsWnd::Refresh() {
  if (!m_created || !Render()) return 0;
  if (isVisible()) update();
  return 1;
}

int CMiniNewsWnd::Render() {
  if (m_skin.isNull()) return 0;
  if (m_render.size() != size()) {
    m_render = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  }
  m_render.fill(Qt::transparent);
  QPainter painter(&m_render);
  DrawFrame(painter);

  // Caption: the window's icon, else the program's, then the window text.
  QRect caption(8, 5, width() - 50 - 8, 16);
  QIcon icon = windowIcon();
  if (icon.isNull()) icon = QApplication::windowIcon();
  if (!icon.isNull()) {
    painter.drawPixmap(8, 5, icon.pixmap(16, 16));
    caption.setLeft(caption.left() + 25);
  }
  const QString captionText = OneLine(windowTitle());
  if (!captionText.isEmpty()) {
    painter.setFont(m_normalFont);
    painter.setPen(platform::gui::ToQColor(m_captionColor));
    painter.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     ElideAtWord(captionText, painter.fontMetrics(), caption.width()));
  }
  if (m_items.size() == 4) {
    DrawButton(painter, m_items[MININEWS_ITEM::Close], kCloseRow);
    DrawButton(painter, m_items[MININEWS_ITEM::View], kViewRow);
    DrawTexts(painter);
  }
  return 1;
}

void CMiniNewsWnd::DrawFrame(QPainter& painter) {
  const int w = width(), h = height();
  const int sx = kFrameSource.width(), sy = kFrameSource.height();
  const int middleW = sx - 2 * kCornerWidth, middleH = sy - kTopHeight - kBottomHeight;
  const int destMiddleW = w - 2 * kCornerWidth, destMiddleH = h - kTopHeight - kBottomHeight;
  // Edges and middle are plain stretched copies.
  auto stretch = [&](QRect target, QRect source) {
    if (target.width() > 0 && target.height() > 0) painter.drawImage(target, m_skin, source);
  };
  stretch(QRect(kCornerWidth, 0, destMiddleW, kTopHeight), QRect(kCornerWidth, 0, middleW, kTopHeight));
  stretch(QRect(kCornerWidth, h - kBottomHeight, destMiddleW, kBottomHeight),
          QRect(kCornerWidth, sy - kBottomHeight, middleW, kBottomHeight));
  stretch(QRect(0, kTopHeight, kCornerWidth, destMiddleH), QRect(0, kTopHeight, kCornerWidth, middleH));
  stretch(QRect(w - kCornerWidth, kTopHeight, kCornerWidth, destMiddleH),
          QRect(sx - kCornerWidth, kTopHeight, kCornerWidth, middleH));
  stretch(QRect(kCornerWidth, kTopHeight, destMiddleW, destMiddleH),
          QRect(kCornerWidth, kTopHeight, middleW, middleH));
  // Corners unscaled, magenta transparent.
  painter.drawImage(QPoint(0, 0), m_skinKeyed, QRect(0, 0, kCornerWidth, kTopHeight));
  painter.drawImage(QPoint(w - kCornerWidth, 0), m_skinKeyed, QRect(sx - kCornerWidth, 0, kCornerWidth, kTopHeight));
  painter.drawImage(QPoint(0, h - kBottomHeight), m_skinKeyed,
                    QRect(0, sy - kBottomHeight, kCornerWidth, kBottomHeight));
  painter.drawImage(QPoint(w - kCornerWidth, h - kBottomHeight), m_skinKeyed,
                    QRect(sx - kCornerWidth, sy - kBottomHeight, kCornerWidth, kBottomHeight));
}

void CMiniNewsWnd::DrawButton(QPainter& painter, const MININEWS_ITEM& item, int sourceRow) {
  int column = 0;
  if (item.kind == m_pressedItem) {
    column = 2 * item.width;
  } else if (item.kind == m_hoverItem) {
    column = item.width;
  }
  painter.drawImage(QPoint(item.x, item.y), m_skin, QRect(column, sourceRow, item.width, item.height));
}

void CMiniNewsWnd::DrawTexts(QPainter& painter) {
  const MININEWS_ITEM& title = m_items[MININEWS_ITEM::Title];
  const MININEWS_ITEM& text = m_items[MININEWS_ITEM::Text];
  if (!title.text.empty()) {
    painter.setFont(m_boldFont);
    painter.setPen(m_hoverItem == MININEWS_ITEM::Title ? kTextHoverColor : kTextColor);
    const QString shown = OneLine(AnsiToQString(newsdesk::CutForDisplay(title.text, newsdesk::kDisplayLineBytes)));
    const QString line = ElideAtWord(shown, painter.fontMetrics(), title.width);
    painter.drawText(title.rect, Qt::AlignCenter | Qt::TextSingleLine, line);
  }
  if (!text.text.empty()) {
    painter.setFont(m_normalFont);
    painter.setPen(m_hoverItem == MININEWS_ITEM::Text ? kTextHoverColor : kTextColor);
    const int lineHeight = painter.fontMetrics().lineSpacing();
    int y = text.y;
    const QString shown = AnsiToQString(newsdesk::CutForDisplay(text.text, newsdesk::kDisplayTextBytes));
    for (const QString& line : WrapAndElide(shown, m_normalFont, text.width, text.height)) {
      painter.drawText(QRect(text.x, y, text.width, lineHeight), Qt::AlignLeft | Qt::TextSingleLine, line);
      y += lineHeight;
    }
  }
}

void CMiniNewsWnd::paintEvent(QPaintEvent*) {
  if (m_render.isNull() && !Render()) return;
  QPainter painter(this);
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.drawImage(0, 0, m_render);
}

int CMiniNewsWnd::HitTest(const QPoint& point) const {
  for (const MININEWS_ITEM& item : m_items)
    if (item.rect.contains(point)) return item.kind;
  return -1;
}

void CMiniNewsWnd::mouseMoveEvent(QMouseEvent* event) {
  if (m_dragging) {
    move(event->globalPosition().toPoint() - m_dragOffset);
    return;
  }
  const int hit = HitTest(event->position().toPoint());
  if (hit == m_hoverItem) return;
  m_hoverItem = hit;
  Refresh();
  const bool hand = hit == MININEWS_ITEM::View || hit == MININEWS_ITEM::Title || hit == MININEWS_ITEM::Text;
  const Qt::CursorShape shape = hand ? Qt::PointingHandCursor : Qt::ArrowCursor;
  if (cursor().shape() != shape) setCursor(shape);
}

void CMiniNewsWnd::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int hit = HitTest(event->position().toPoint());
  if (hit != m_pressedItem) {
    m_pressedItem = hit;
    Refresh();
  }
  if (hit >= 0) return;
  // A free spot moves the window; no window manager moves it for us.
  m_dragging = true;
  m_dragOffset = event->globalPosition().toPoint() - pos();
}

void CMiniNewsWnd::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_dragging = false;
  const QPoint at = event->position().toPoint();
  if (m_pressedItem >= 0 && HitTest(at) == m_pressedItem) {
    platform::gui::PostMessage(this, WM_MININEWS_CLICK, static_cast<platform::gui::WPARAM>(m_pressedItem),
                               (at.y() << 16) | (at.x() & 0xFFFF));
  }
  m_pressedItem = -1;
  Refresh();
}

void CMiniNewsWnd::leaveEvent(QEvent*) {
  if (m_hoverItem == -1 && m_pressedItem == -1) return;
  m_hoverItem = -1;
  m_pressedItem = -1;
  setCursor(Qt::ArrowCursor);
  Refresh();
}

platform::gui::LRESULT CMiniNewsWnd::WindowProc(unsigned message, platform::gui::WPARAM wParam,
                                                platform::gui::LPARAM) {
  if (message == WM_MININEWS_CLICK) OnClick(static_cast<int>(wParam));
  return 0;
}

void CMiniNewsWnd::OnClick(int item) {
  // A click posted for an item that no longer exists does nothing.
  if (item < 0 || item >= static_cast<int>(m_items.size())) return;
  if (item == MININEWS_ITEM::Close || m_hideOnClick) Show(false);
  if (m_clickHandler) m_clickHandler(item);
}
