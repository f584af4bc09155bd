# Writes the page's index.html with a version query on each file it loads: the first twelve
# hexadecimal digits of the file's SHA-256, so that a browser's cached copy of one file never
# meets a newer copy of another.
#   cmake -DSOURCE=index.html -DSITE=site_dir -P version_stamp.cmake
foreach(pair STYLE:style.css PAGE:page.js LINEAGE:lineage.js PROGRAM:evofield.js WASM:evofield.wasm
             LESSONS_CSS:lessons.css TEXT:text/text.js TEXT_EN:text/en.js TEXT_DE:text/de.js
             HANDIN:handin.js LESSONS:lessons.js)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 file)
  file(SHA256 ${SITE}/${file} digest)
  string(SUBSTRING ${digest} 0 12 ${name}_VERSION)
endforeach()
configure_file(${SOURCE} ${SITE}/index.html @ONLY)
