// Fuzzes the controller QML reader: comment stripping and the grammar must accept or refuse any
// bytes without a crash, a hang or unbounded recursion; a document that parses is written and read
// again. (Scripts are captured as text, so a quote left open inside a function body may pair with
// another one once the writer has put members in its own order: the second read may fail.)
#include "assignments/serializer/QmlGrammar.h"
#include "assignments/serializer/QmlWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace zulAssignments::Serializer;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string stripped;
    std::size_t offset = 0;
    if (!stripQmlComments(text + "\n", &stripped, &offset))
        return 0;
    Component root;
    if (!parseQmlDocument(stripped, &root, &offset))
        return 0;
    const std::string written = toQml(root, true);
    std::string again;
    Component reread;
    if (stripQmlComments(written + "\n", &again, &offset))
        parseQmlDocument(again, &reread, &offset);
    return 0;
}
