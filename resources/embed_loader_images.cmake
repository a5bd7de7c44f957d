# cmake -DOUTPUT=file.cpp -DFILES="a.srec;b.srec" -P embed_loader_images.cmake
# Writes the files' bytes as the table that firmware/loader_images.cpp looks names up in.
set(body "")
set(rows "")
set(index 0)
foreach(file ${FILES})
    get_filename_component(name ${file} NAME)
    file(READ ${file} hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
    string(APPEND body "const unsigned char kImage${index}[] = {\n${bytes}};\n\n")
    string(APPEND rows "    {\"${name}\", kImage${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}
"// Generated from resources/loader by resources/embed_loader_images.cmake; do not edit.
#include \"firmware/loader_image_data.h\"

namespace orbilux {

namespace {

${body}}  // namespace

const EmbeddedFile kEmbeddedLoaderFiles[] = {
${rows}};
const int kEmbeddedLoaderFileCount = ${index};

}  // namespace orbilux
")
