#include "reports/ui/QtReportPrinter.h"

#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPrinter>
#include <cmath>

namespace qv {
namespace {

constexpr double kMmPerInch = 25.4;
// The watermark's own size.
constexpr double kWatermarkMm = 80;

QColor colourOf(std::uint32_t bgr) {
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Our logo: an open eye, drawn once.
QImage makeLogo() {
    QImage img(256, 256, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath eye;
    eye.moveTo(16, 128);
    eye.quadTo(128, 16, 240, 128);
    eye.quadTo(128, 240, 16, 128);
    p.setPen(QPen(QColor(0x20, 0x30, 0x60), 14));
    p.setBrush(Qt::white);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x60, 0xA0));
    p.drawEllipse(QPointF(128, 128), 52, 52);
    p.setBrush(QColor(0x10, 0x10, 0x20));
    p.drawEllipse(QPointF(128, 128), 24, 24);
    return img;
}

// Our watermark: a faint eye over the program's name, light enough that
// the text it lies on stays readable.
QImage makeWatermark() {
    QImage img(512, 512, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(0.10);
    p.drawImage(QRectF(56, 40, 400, 400), makeLogo());
    QFont f(QStringLiteral("Liberation Serif"));
    f.setPixelSize(64);
    p.setFont(f);
    p.setPen(QColor(0x20, 0x30, 0x60));
    p.drawText(QRectF(0, 420, 512, 90), Qt::AlignCenter, QStringLiteral("Quorivantel"));
    return img;
}

} // namespace

QFont QtReportPrinter::reportFont(double points) {
    // The report font is named as the reports name it; where it is not
    // installed, a font with its metrics stands in (not the first font
    // fontconfig offers, which is a sans serif).
    static const bool substituted = [] {
        QFont::insertSubstitutions(
            QStringLiteral("Times New Roman CE"),
            {QStringLiteral("Liberation Serif"), QStringLiteral("Times New Roman"), QStringLiteral("Tinos")});
        return true;
    }();
    (void)substituted;
    QFont f(QStringLiteral("Times New Roman CE"));
    f.setPointSizeF(points);
    f.setStyleHint(QFont::Serif);
    return f;
}

QImage QtReportPrinter::pictureImage(Picture which) {
    static const QImage logo = makeLogo();
    static const QImage watermark = makeWatermark();
    return which == Picture::Logo ? logo : watermark;
}

QtReportPrinter::QtReportPrinter(QPrinter& printer) : m_printer(printer) {
    // The dialog has set the printer up: its page stays for the document.
    const QPageLayout layout = printer.pageLayout();
    m_landscape = layout.orientation() == QPageLayout::Landscape;
    m_paintMm = layout.paintRect(QPageLayout::Millimeter).size();
    m_pxPerMm = printer.resolution() / kMmPerInch;
}

QtReportPrinter::~QtReportPrinter() {
    if (m_painter.isActive()) m_painter.end();
}

bool QtReportPrinter::isLandscape() const {
    return m_landscape;
}

double QtReportPrinter::mmPerUnitX() const {
    return m_paintMm.width() / scaleWidth();
}

double QtReportPrinter::mmPerUnitY() const {
    return m_paintMm.height() / scaleHeight();
}

double QtReportPrinter::pxPerMm() const {
    return m_pxPerMm;
}

QtReportPrinter::Metrics& QtReportPrinter::metricsFor(double points) const {
    auto it = m_metrics.find(points);
    if (it == m_metrics.end()) {
        QFont font = reportFont(points);
        QFontMetricsF fm(font, &m_printer);
        it = m_metrics
                 .emplace(points, Metrics{QFont(font, &m_printer), fm.ascent(), fm.height(), fm.averageCharWidth(), {}, {}})
                 .first;
    }
    return it->second;
}

namespace {

// Bounds of the texts noted and the layouts kept per font size: a long report
// prints some thousands of different texts, a few hundred of them again and again.
constexpr qsizetype kSeenTexts = 16384;
constexpr std::size_t kKeptLayouts = 2048;

void layOut(QTextLayout& layout, const QString& text) {
    layout.setText(text);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
}

} // namespace

const QTextLayout& QtReportPrinter::layoutOf(const QString& text, double points) const {
    Metrics& m = metricsFor(points);
    if (const auto kept = m.kept.find(text); kept != m.kept.end()) return *kept->second;
    if (points == m_layoutPoints && text == m_layoutText) return m_layout;
    if (m.seen.contains(text)) {
        if (m.kept.size() >= kKeptLayouts) m.kept.clear();
        auto layout = std::make_unique<QTextLayout>(QString(), m.font);
        layOut(*layout, text);
        return *m.kept.emplace(text, std::move(layout)).first->second;
    }
    if (m.seen.size() >= kSeenTexts) m.seen.clear();
    m.seen.insert(text);
    if (points != m_layoutPoints) m_layout.setFont(m.font);
    layOut(m_layout, text);
    m_layoutText = text;
    m_layoutPoints = points;
    return m_layout;
}

double QtReportPrinter::textWidthMm(const QString& text, double points) const {
    if (text.isEmpty()) return 0;
    return layoutOf(text, points).lineAt(0).horizontalAdvance() / pxPerMm();
}

double QtReportPrinter::lineSpacingMm(double points) const {
    return metricsFor(points).lineHeightPx / pxPerMm();
}

double QtReportPrinter::averageCharWidthMm(double points) const {
    return metricsFor(points).averageCharPx / pxPerMm();
}

double QtReportPrinter::pictureWidthMm(Picture which) const {
    return which == Picture::Logo ? 8 : kWatermarkMm;
}

double QtReportPrinter::pictureHeightMm(Picture which) const {
    return pictureWidthMm(which);
}

QPointF QtReportPrinter::toDevice(double x, double y) const {
    return QPointF(x * mmPerUnitX() * pxPerMm(), y * mmPerUnitY() * pxPerMm());
}

bool QtReportPrinter::beginDocument() {
    if (!m_painter.begin(&m_printer)) return false;
    m_painter.setRenderHint(QPainter::Antialiasing);
    return true;
}

void QtReportPrinter::drawText(const Item& item) {
    // The layout carries its font (the painter's is not used). Glyphs lie on
    // a 1/64-pixel grid; the layout cuts the line's top down to it and then
    // adds the line's ascent, where the painter's own text drawing cuts the
    // baseline (top plus the font's ascent): the baseline is cut here
    // first, so that no line moves by a step of that grid.
    const QTextLine line = layoutOf(item.text, item.points).lineAt(0);
    const QPointF at = toDevice(item.x, item.y);
    const double baseline = std::floor((at.y() + metricsFor(item.points).ascentPx) * 64) / 64.0;
    m_painter.setPen(Qt::black);
    line.draw(&m_painter, QPointF(at.x(), baseline - line.ascent()));
}

void QtReportPrinter::drawLine(const Item& item) {
    m_painter.setPen(QPen(colourOf(item.colour), 0.2 * pxPerMm()));
    m_painter.drawLine(toDevice(item.x, item.y), toDevice(item.x2, item.y2));
}

void QtReportPrinter::drawBox(const Item& item) {
    m_painter.fillRect(QRectF(toDevice(item.x, item.y), toDevice(item.x2, item.y2)), colourOf(item.colour));
}

void QtReportPrinter::drawPicture(const Item& item) {
    m_painter.drawImage(QRectF(toDevice(item.x, item.y), toDevice(item.x2, item.y2)),
                        pictureImage(item.picture));
}

bool QtReportPrinter::newPage() {
    return m_printer.newPage();
}

bool QtReportPrinter::finishDocument() {
    // A PDF that could not be written shows only here.
    return m_painter.end() && m_printer.printerState() != QPrinter::Error;
}

void QtReportPrinter::abortDocument() {
    const bool toFile =
        m_printer.outputFormat() == QPrinter::PdfFormat && !m_printer.outputFileName().isEmpty();
    m_printer.abort();
    if (m_painter.isActive()) m_painter.end();
    // Nothing of an abandoned report is left behind.
    if (toFile) QFile::remove(m_printer.outputFileName());
}

} // namespace qv
