/*
 * Draws the frame that a callback supplies at each paint. The picture is wrapped as a QImage,
 * upload() brings one texture up to date, and a blitter draws that texture scaled into its place.
 * Per-cell change counters remembered from the last upload decide what is sent again. Texture and
 * blitter belong to the widget's OpenGL context, so they are created, used and destroyed while it
 * is current.
 */
#include "platform/qt_gl_view.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLPixelTransferOptions>
#include <QOpenGLTexture>
#include <QOpenGLTextureBlitter>

#include "platform/qt_image.h"

namespace sorven::platform {

bool openGlAvailable() {
  QOffscreenSurface surface;
  surface.create();
  QOpenGLContext context;
  // Each step needs the one before it. The surface is declared before the context and so is
  // destroyed after it.
  return surface.isValid() && context.create() && context.makeCurrent(&surface);
}

GlView::GlView(QWidget* parent, FrameSource frame) : QOpenGLWidget(parent), frame_(std::move(frame)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFocusPolicy(Qt::NoFocus);
}

GlView::~GlView() {
  // The members would otherwise be destroyed after this body, with no context current to free
  // their OpenGL objects in.
  makeCurrent();
  texture_.reset();
  blitter_.reset();
  doneCurrent();
}

void GlView::initializeGL() {
  initializeOpenGLFunctions();
  blitter_ = std::make_unique<QOpenGLTextureBlitter>();
  blitter_->create();
}

void GlView::paintGL() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  std::optional<ScreenFrame> frame = frame_ ? frame_() : std::nullopt;
  // The view is already cleared, so without a frame it stays black.
  if (!frame || !blitter_ || !blitter_->isCreated()) return;
  QImage image = imageOver(frame->picture);
  // upload() counts four bytes per pixel, so 8-bit and 24-bit pictures are converted whole at each
  // paint. A 32-bit one is used in place, and its memory must stay valid until upload() returns.
  if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
  upload(*frame, image);
  const qreal scale = devicePixelRatioF();
  QRect viewport(0, 0, static_cast<int>(width() * scale), static_cast<int>(height() * scale));
  // The frame's place is in widget units, the blitter works in device pixels: at a scale of 1.5, x
  // 100 and width 640 become 150 and 960. Fractions are cut off.
  QRect target(static_cast<int>(frame->x * scale), static_cast<int>(frame->y * scale),
               static_cast<int>(frame->width * scale), static_cast<int>(frame->height * scale));
  blitter_->bind();
  glDisable(GL_BLEND);
  // The view stays opaque whatever the pages' fourth byte holds.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
  blitter_->blit(texture_->textureId(), QOpenGLTextureBlitter::targetTransform(target, viewport),
                 QOpenGLTextureBlitter::OriginTopLeft);
  // glClear obeys the colour mask too, so alpha writing must be back on before the next paint
  // clears the view.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  blitter_->release();
}

void GlView::upload(const ScreenFrame& frame, const QImage& image) {
  if (!texture_ || texture_->width() != image.width() || texture_->height() != image.height()) {
    texture_ = std::make_unique<QOpenGLTexture>(QOpenGLTexture::Target2D);
    texture_->setSize(image.width(), image.height());
    texture_->setFormat(QOpenGLTexture::RGBA8_UNorm);
    texture_->setMinMagFilters(QOpenGLTexture::Linear, QOpenGLTexture::Linear);
    texture_->setWrapMode(QOpenGLTexture::ClampToEdge);
    texture_->allocateStorage();
    // The new texture has no content yet; forgetting the counters makes a frame with cells go up
    // whole below.
    uploaded_.clear();
  }
  // 32-bit pages are B, G, R, X in memory, which is BGRA for OpenGL; the fourth byte is ignored.
  const int stride = static_cast<int>(image.bytesPerLine() / 4);
  // A frame without cells tells nothing about what changed, and counters for another number of
  // cells cannot be compared, so both cases send the full picture.
  const bool whole = frame.cells.empty() || uploaded_.size() != frame.cells.size();
  if (whole) {
    QOpenGLPixelTransferOptions rows;
    rows.setRowLength(stride);
    texture_->setData(QOpenGLTexture::BGRA, QOpenGLTexture::UInt8, image.constBits(), &rows);
    uploaded_.assign(frame.cells.size(), 0);
    for (size_t i = 0; i < frame.cells.size(); ++i) uploaded_[i] = frame.cells[i].changes;
    return;
  }
  // QOpenGLTexture uploads whole levels only: the cells go up by hand.
  texture_->bind();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  // Rows of a cell lie a full picture row apart: in an 800-pixel-wide picture with 3200-byte rows,
  // OpenGL reads the cell's width and then steps 800 pixels to its next row.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, stride);
  for (size_t i = 0; i < frame.cells.size(); ++i) {
    const ScreenFrame::Cell& cell = frame.cells[i];
    if (cell.changes == uploaded_[i]) continue;
    uploaded_[i] = cell.changes;
    // Cells may reach past the picture's edge; only the part inside is read. One wholly outside is
    // skipped, with its counter already noted.
    QRect area = QRect(cell.x, cell.y, cell.width, cell.height).intersected(image.rect());
    if (area.isEmpty()) continue;
    // With 3200-byte rows, a cell at x 64, y 32 starts at 32 * 3200 + 64 * 4 = 102656 bytes.
    const uchar* corner = image.constBits() + static_cast<qsizetype>(area.y()) * image.bytesPerLine() + area.x() * 4;
    glTexSubImage2D(GL_TEXTURE_2D, 0, area.x(), area.y(), area.width(), area.height(), GL_BGRA, GL_UNSIGNED_BYTE,
                    corner);
  }
  // The row length is context state and would skew later uploads that expect tightly packed rows.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  texture_->release();
}

}  // namespace sorven::platform
