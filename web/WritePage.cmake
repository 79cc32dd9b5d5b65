# Writes the page from its template with the sizes of the files the build just made, which the
# page's progress bar counts against. cmake -DTEMPLATE=index.html -DSITE=folder -P WritePage.cmake
foreach(file js wasm data)
  file(SIZE "${SITE}/orbit-hop.${file}" bytes)
  string(TOUPPER "${file}" upper)
  set(ORBIT_${upper}_BYTES ${bytes})
endforeach()
configure_file("${TEMPLATE}" "${SITE}/index.html" @ONLY)
