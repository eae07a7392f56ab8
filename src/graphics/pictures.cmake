# Pages, the page registry, picture formats, the picture cache and the page and picture built-ins.
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
list(APPEND GRAPHICS_SOURCES
  page_registry.cpp picture_names.cpp picture_source.cpp picture_formats.cpp
  engine_formats.cpp png_format.cpp bmp_format.cpp jpeg_format.cpp
  picture_cache.cpp picture_loader.cpp picture_compose.cpp screen_capture.cpp
  page_builtins.cpp picture_builtins.cpp page_view.cpp)
list(APPEND GRAPHICS_DEPENDS PNG::PNG JPEG::JPEG sorven_platform)
