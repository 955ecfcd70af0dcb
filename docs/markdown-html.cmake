# One Markdown document as a page of its own, with GitHub's tables:
#   cmake -DCMARK=cmark-gfm -DINPUT=README.md -DOUTPUT=html/README.html -P markdown-html.cmake
# Links to the other documents (NAME.md) become links to their pages
# (NAME.html), and every heading gets the id GitHub gives it, so that links
# to a section work as they do on the forge.
foreach(variable CMARK INPUT OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "markdown-html.cmake: -D${variable}=... is missing")
    endif()
endforeach()

execute_process(COMMAND ${CMARK} --extension table ${INPUT}
    OUTPUT_VARIABLE body
    COMMAND_ERROR_IS_FATAL ANY)

# href="NAME.md" and href="NAME.md#section", never an address with a scheme.
string(REGEX REPLACE "href=\"([^\":#]+)\\.md([#\"])" "href=\"\\1.html\\2" body "${body}")

# <h2>Quick start</h2> becomes <h2 id="quick-start">Quick start</h2>: the text
# lower-cased (ASCII letters only), blanks as hyphens, other ASCII punctuation
# left out.
set(page "")
while(body MATCHES "<h([1-6])>([^<]*)</h[1-6]>")
    set(level ${CMAKE_MATCH_1})
    set(title "${CMAKE_MATCH_2}")
    string(FIND "${body}" "${CMAKE_MATCH_0}" at)
    string(SUBSTRING "${body}" 0 ${at} before)
    string(LENGTH "${CMAKE_MATCH_0}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${body}" ${after} -1 body)
    string(TOLOWER "${title}" id)
    string(REPLACE " " "-" id "${id}")
    string(REGEX REPLACE "[!-,./:-@[-^`{-~]" "" id "${id}")
    string(APPEND page "${before}<h${level} id=\"${id}\">${title}</h${level}>")
endwhile()
string(APPEND page "${body}")

# The page's language and title: Russian for NAME.ru.md, the first heading's text.
set(language en)
if(INPUT MATCHES "\\.ru\\.md$")
    set(language ru)
endif()
set(title "Kvadrix")
if(page MATCHES "<h1[^>]*>([^<]*)</h1>")
    set(title "${CMAKE_MATCH_1}")
endif()

file(WRITE ${OUTPUT} "<!DOCTYPE html>
<html lang=\"${language}\">
<head>
<meta charset=\"utf-8\">
<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">
<title>${title}</title>
<style>
body { max-width: 52em; margin: 1em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.4; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #ccc; padding: 0.2em 0.5em; }
img { max-width: 100%; }
</style>
</head>
<body>
${page}</body>
</html>
")
