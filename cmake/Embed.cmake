# Writes a .cpp that holds the bytes of IN as a std::string_view named SYMBOL.
file(READ ${IN} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUT} "#include <string_view>\nnamespace { const char data[] = {${bytes} 0}; }\n")
file(APPEND ${OUT} "extern const std::string_view ${SYMBOL};\nconst std::string_view ${SYMBOL}{data, ${size}};\n")
