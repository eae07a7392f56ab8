#pragma once
// The accelerated presentation: an OpenGL view over the screen widget that uploads the changed
// cells of the picture into a texture and draws it into its place with linear filtering, black
// around it.
// Input stays with the widget beneath. For the platform layer only.

#include <QOpenGLFunctions>
#include <QOpenGLWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/screen_window.h"

class QOpenGLTexture;
class QOpenGLTextureBlitter;

namespace sorven::platform {

// Can an OpenGL context be made here at all?
bool openGlAvailable();

class GlView final : public QOpenGLWidget, protected QOpenGLFunctions {
 public:
  GlView(QWidget* parent, FrameSource frame);
  ~GlView() override;

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  // Brings the texture up to date with the frame's changed cells (all of them when new).
  void upload(const ScreenFrame& frame, const QImage& image);

  FrameSource frame_;
  std::unique_ptr<QOpenGLTexture> texture_;
  std::unique_ptr<QOpenGLTextureBlitter> blitter_;
  std::vector<uint64_t> uploaded_;  // the changes of each cell the texture holds
};

}  // namespace sorven::platform
