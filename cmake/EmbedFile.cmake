# orbit_embed_file(OUT SOURCE FUNCTION): writes OUT, a C++ source whose function
# `std::span<const unsigned char> FUNCTION()` (in namespace app) returns SOURCE's bytes.
# Runs at configure time; SOURCE is a configure dependency, so a changed file is embedded again.
function(orbit_embed_file out source function)
  file(READ ${source} hex HEX)
  string(LENGTH "${hex}" length)
  math(EXPR bytes "${length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," body "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
         body "${body}")
  file(CONFIGURE OUTPUT ${out} CONTENT "// Made by CMake from ${source}; do not edit.
#include <span>

namespace app {
namespace {
const unsigned char kBytes[${bytes}] = {
  ${body}
};
}  // namespace

std::span<const unsigned char> ${function}() { return kBytes; }

}  // namespace app
" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
endfunction()
