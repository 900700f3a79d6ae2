// Fuzzes the controller QML reader: comment stripping and the grammar must accept or refuse any
// bytes without a crash, a hang or unbounded recursion; a document that parses is written, and
// the written text must read back as the same tree (a saved mapping is read at the next start).
#include "assignments/serializer/QmlGrammar.h"
#include "assignments/serializer/QmlWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zulAssignments::Serializer;

namespace {
bool read(const std::string& text, Component* root)
{
    std::string stripped;
    std::size_t offset = 0;
    return stripQmlComments(text + "\n", &stripped, &offset)
        && parseQmlDocument(stripped, root, &offset);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Component root;
    if (!read(std::string(reinterpret_cast<const char*>(data), size), &root))
        return 0;
    const std::string written = toQml(root, true);
    Component reread;
    if (!read(written, &reread)) {
        std::fprintf(stderr, "written document does not read back:\n%s\n", written.c_str());
        std::abort();
    }
    if (!sameDocument(root, reread)) {
        std::fprintf(stderr, "written document reads back as another tree:\n%s\n",
                     written.c_str());
        std::abort();
    }
    return 0;
}
