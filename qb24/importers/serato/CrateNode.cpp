#include "importers/serato/CrateNode.h"

#include "tables/LoggingCategories.h"

namespace SeratoDB {

namespace {
const QString kSeparator = QStringLiteral("%%");
}

CrateNode::CrateNode(const QString& name, Opener opener, CrateNode* parent)
    : m_name(name), m_opener(std::move(opener)), m_parent(parent)
{}

void CrateNode::insert(const QString& name, const Opener& opener)
{
    QString rest = name;
    while (rest.startsWith(kSeparator))
        rest.remove(0, kSeparator.size());
    const int separator = rest.indexOf(kSeparator);
    if (separator >= 0 && separator != rest.size() - kSeparator.size()) {
        const QString parentName = rest.left(separator);
        for (const auto& child : m_children) {
            if (child->m_name == parentName) {
                child->insert(rest.mid(separator + kSeparator.size()), opener);
                return;
            }
        }
        qCWarning(lcSeratoDB).noquote()
            << "Did't find parent crate for a crate: " + fullPath() + kSeparator + name;
        return;
    }
    if (rest.isEmpty()) {
        qCWarning(lcSeratoDB).noquote()
            << "Unexpected crate path: " + fullPath() + kSeparator + name;
        return;
    }
    m_children.push_back(
        std::make_unique<CrateNode>(separator >= 0 ? rest.left(separator) : rest, opener, this));
}

QString CrateNode::fullPath() const
{
    if (!m_parent)
        return QString();
    return m_parent->fullPath() + kSeparator + m_name;
}

CrateTrackIterator CrateNode::open() const
{
    if (!m_opener)
        return CrateTrackIterator(nullptr);
    return m_opener();
}

} // namespace SeratoDB
