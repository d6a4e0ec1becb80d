# Each layer's include root: a folder of the build tree that holds links to that layer's source
# folders only, under the names the code includes them by ("platform/sdl/GlContext.h"). A target
# sees the roots of the layers it links, so an include of a layer above it, or of one it does
# not depend on, does not compile: the compiler keeps the layers, not a search of the text.

set(UPSHOT_INCLUDE_ROOTS "${CMAKE_BINARY_DIR}/include")

# upshot_layer_include_root(TARGET ROOT NAME SOURCE [NAME SOURCE ...]): links
# include/ROOT/NAME to SOURCE (relative to the source tree) and makes include/ROOT a public
# include folder of TARGET.
function(upshot_layer_include_root target root)
  set(dir "${UPSHOT_INCLUDE_ROOTS}/${root}")
  set(pairs ${ARGN})
  list(LENGTH pairs count)
  math(EXPR last "${count} - 1")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR j "${i} + 1")
    list(GET pairs ${i} name)
    list(GET pairs ${j} source)
    get_filename_component(parent "${dir}/${name}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${source}" "${dir}/${name}" SYMBOLIC RESULT failed)
    if(failed)
      message(FATAL_ERROR "cannot link ${dir}/${name} to ${source}: ${failed}")
    endif()
  endforeach()
  target_include_directories(${target} PUBLIC "${dir}")
endfunction()
