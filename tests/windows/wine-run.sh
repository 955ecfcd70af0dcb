#!/bin/sh
# Runs a Windows program under Wine for the tests: wine-run.sh PREFIX PROGRAM
# [ARGUMENTS...]. PREFIX is the Wine folder of the build; Wine says nothing
# of its own on standard error, so the program's messages are all there is.
prefix=$1
shift
WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" exec wine "$@"
