# Fails when kvadrix-plot no longer writes the review page that
# docs/review-page.png shows: docs/review-page.sha256 holds the SHA-256 of
# the page of examples/vf11-bracket.up that scripts/review-page-shot.py shot.
# cmake -DPLOT=kvadrix-plot -DSOURCE=source-folder -DWORK=scratch-folder -P ReviewPageCurrent.cmake
set(page ${WORK}/review-page-current.html)
execute_process(COMMAND ${PLOT} --html -m 1 -o ${page} ${SOURCE}/examples/vf11-bracket.up RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "kvadrix-plot could not write the page of examples/vf11-bracket.up (status ${status})")
endif()
file(SHA256 ${page} written)
file(REMOVE ${page})
file(STRINGS ${SOURCE}/docs/review-page.sha256 recorded LIMIT_COUNT 1)
string(REGEX MATCH "^[0-9a-f]+" recorded "${recorded}")
if(NOT written STREQUAL recorded)
    message(FATAL_ERROR "docs/review-page.png is older than the review page of examples/vf11-bracket.up "
                        "(SHA-256 ${written}, the picture's ${recorded}): rerun scripts/review-page-shot.py "
                        "(cmake --build --preset default --target review-page-shot)")
endif()
