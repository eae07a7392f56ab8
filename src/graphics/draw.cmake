# Drawing operations, blend kernels and the high-quality scaler.
list(APPEND GRAPHICS_SOURCES
  blend_kernels.cpp blend_kernels_avx2.cpp
  draw_clip.cpp draw_ops.cpp draw_fills.cpp draw_effects.cpp draw_transform.cpp draw_builtins.cpp
  scale_hq.cpp)
set_source_files_properties(blend_kernels_avx2.cpp PROPERTIES COMPILE_OPTIONS "-mavx2")
find_package(Threads REQUIRED)
list(APPEND GRAPHICS_DEPENDS Threads::Threads sorven_vm_core)
# Sprites and their composition.
list(APPEND GRAPHICS_SOURCES sprite_list.cpp sprite_update.cpp sprite_builtins.cpp composition.cpp)
# The presentation: output geometry, the scaled page and their built-ins.
list(APPEND GRAPHICS_SOURCES presentation.cpp presentation_builtins.cpp)
