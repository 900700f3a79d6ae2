// The only translation unit that sees Boost.Spirit: both grammars live here.
#include "assignments/serializer/QmlGrammar.h"

#include <boost/phoenix/bind/bind_member_variable.hpp>
#include <boost/phoenix/bind/bind_function.hpp>
#include <boost/phoenix/core.hpp>
#include <boost/phoenix/object/construct.hpp>
#include <boost/phoenix/operator.hpp>
#include <boost/phoenix/stl/container.hpp>
#include <boost/spirit/include/qi.hpp>

namespace zulAssignments {
namespace Serializer {

namespace {

namespace qi = boost::spirit::qi;
namespace phx = boost::phoenix;
using It = std::string::const_iterator;
using qi::_1;
using qi::_val;
using qi::char_;
using qi::eps;
using qi::lit;
using qi::raw;

// White space: tab, line feed, vertical tab, form feed, carriage return, space.
using Skip = qi::rule<It>;

// A double-quoted string, quotes and escapes kept; the closing quote is expected.
struct StringLiteral
{
    qi::rule<It> rule;
    StringLiteral() { rule = lit('"') > *(lit("\\\"") | ~char_('"')) > lit('"'); }
};

struct CommentStripper : qi::grammar<It>
{
    CommentStripper(std::string& out, bool& closeAhead)
        : CommentStripper::base_type(code), out(out), closeAhead(closeAhead)
    {
        lineComment = lit("//") >> *(~char_('\n')) >> &lit('\n');
        // Once one "/*" found no "*/" after it, no later one can: the next ones are text at once.
        blockComment = eps(phx::ref(this->closeAhead))
            >> ((lit("/*") >> *(char_ - lit("*/")) >> lit("*/"))
                | (lit("/*") >> eps[phx::ref(this->closeAhead) = false] >> !eps));
        comment = lineComment | blockComment;
        code = *(comment
                 | raw[literal.rule][([this](const boost::iterator_range<It>& r) {
                       this->out.append(r.begin(), r.end());
                   })]
                 | char_[([this](char c) { this->out += c; })]);
    }

    std::string& out;
    bool& closeAhead;
    StringLiteral literal;
    qi::rule<It> code, comment, lineComment, blockComment;
};

void appendTo(std::vector<std::string>& list, const std::string& text)
{
    list.push_back(text);
}
void mergeComponent(Component& into, const Component& from)
{
    into += from;
}
void mergeProperty(Property& into, const Property& from)
{
    into += from;
}
void setArray(Property& property, const Array& array)
{
    property.array = array;
    property.valueKind = Property::ArrayValue;
}
void setObject(Property& property, const Component& object)
{
    property.object = object;
    property.valueKind = Property::ObjectValue;
}
void setText(Property& property, const std::string& text)
{
    property.value = text;
    property.valueKind = Property::TextValue;
}

struct QmlGrammar : qi::grammar<It, Component(), Skip>
{
    QmlGrammar() : QmlGrammar::base_type(document)
    {
        space = char_(" \t\n\v\f\r");

        // Lexical recognisers; the rules that give text take it with raw[]. Digits are a plain
        // range: the character-class parsers hand bytes above 0x7F to the C classifiers as
        // negative values.
        const auto digit = char_("0-9");
        identifierText = !digit >> +char_("_.a-zA-Z0-9<>");
        // Captured script text keeps its double-quoted strings whole and holds no comment marker
        // outside them (one left after stripping opens a comment that never closes): each
        // member's text then reads the same wherever the writer puts it.
        commentMarker = lit("//") | lit("/*");
        blockText = lit('{') >> *(blockText | literal.rule | (!commentMarker >> ~char_("{}\"")))
            >> lit('}');
        bracketText = char_("([")
            > *(literal.rule | (!commentMarker >> ~char_("()[]\"")) | bracketText) > char_(")]");
        expressionChar = !commentMarker >> ~char_(";\n},]");

        identifier = raw[identifierText];
        versionNumber = raw[*digit >> lit('.') >> *digit];
        moduleImport = raw[identifierText > +space > versionNumber];
        block = raw[blockText];
        objectHeader = raw[char_('A', 'Z') >> identifierText] >> *space >> lit('{');
        expression = raw[!lit(']') >> *(bracketText | literal.rule | expressionChar)]
            > (lit(';') | lit('\n') | &lit(']') | &lit('}') | &lit(',') | &lit("//") | &lit("/*"));

        document = eps[_val = phx::construct<Component>()]
            >> *(importStatement[phx::bind(&appendTo, phx::bind(&Component::imports, _val), _1)])
            > objectDefinition[phx::bind(&mergeComponent, _val, _1)];
        importStatement %= lit("import") > (raw[literal.rule] | moduleImport);

        objectDefinition = eps[_val = phx::construct<Component>()]
            >> objectHeader[phx::bind(&Component::typeName, _val) = _1]
            >> *(behaviorDefinition[phx::push_back(phx::bind(&Component::behaviors, _val), _1)]
                 | objectDefinition[phx::push_back(phx::bind(&Component::children, _val), _1)]
                 | functionDefinition[phx::push_back(phx::bind(&Component::functions, _val), _1)]
                 | propertyEntry[phx::push_back(phx::bind(&Component::properties, _val), _1)])
            > lit('}');

        behaviorDefinition = eps[_val = phx::construct<Behavior>()]
            >> identifier[phx::bind(&Behavior::typeName, _val) = _1] >> lit("on")
            > identifier[phx::bind(&Behavior::property, _val) = _1]
            > block[phx::bind(&Behavior::body, _val) = _1];

        // "function on..." reads as a behaviour; a name glued to the keyword may not start so,
        // or its written form would not read back.
        functionDefinition = eps[_val = phx::construct<Function>()] >> lit("function")
            > !lit("on") > identifier[phx::bind(&Function::name, _val) = _1] > lit('(')
            > argumentText[phx::bind(&Function::arguments, _val) = _1] > lit(')')
            > block[phx::bind(&Function::body, _val) = _1];

        // Read byte by byte under the skipper: the arguments lose all white space, so they may
        // hold no string and no slash (joined, two could open a comment).
        argumentText = *(~char_(")\"/"));

        propertyEntry %= propertyDeclaration | propertyBinding;

        propertyDeclaration = eps[_val = phx::construct<Property>()]
            >> -(lit("readonly")[phx::bind(&Property::isReadonly, _val) = true])
            >> lit("property")[phx::bind(&Property::isDeclaration, _val) = true]
            >> !lit("on") >> identifier[phx::bind(&Property::type, _val) = _1]
            >> identifier[phx::bind(&Property::name, _val) = _1]
            >> -(lit(':') > propertyValue[phx::bind(&mergeProperty, _val, _1)]);

        propertyBinding = eps[_val = phx::construct<Property>()]
            >> identifier[phx::bind(&Property::name, _val) = _1] > lit(':')
            > propertyValue[phx::bind(&mergeProperty, _val, _1)];

        propertyValue = eps[_val = phx::construct<Property>()]
            >> (arrayLiteral[phx::bind(&setArray, _val, _1)]
                | objectDefinition[phx::bind(&setObject, _val, _1)]
                | scriptValue[phx::bind(&setText, _val, _1)])
            >> *(lit(';') | lit(','));

        // An item that would match without reading anything (an empty value before "}" or a
        // comment marker left in the text) ends the list instead of repeating forever.
        arrayLiteral = eps[_val = phx::construct<Array>()] >> lit('[')
            >> *(!(lit('}') | lit("//") | lit("/*"))
                 >> propertyValue[phx::push_back(phx::bind(&Array::items, _val), _1)])
            > lit(']');

        scriptValue %= block | expression;
    }

    StringLiteral literal;
    qi::rule<It> space, identifierText, commentMarker, blockText, bracketText, expressionChar;
    qi::rule<It, std::string()> identifier, versionNumber, moduleImport, block, objectHeader,
        expression;
    qi::rule<It, Component(), Skip> document, objectDefinition;
    qi::rule<It, std::string(), Skip> importStatement, scriptValue, argumentText;
    qi::rule<It, Behavior(), Skip> behaviorDefinition;
    qi::rule<It, Function(), Skip> functionDefinition;
    qi::rule<It, Property(), Skip> propertyEntry, propertyDeclaration, propertyBinding,
        propertyValue;
    qi::rule<It, Array(), Skip> arrayLiteral;
};

// Offset of the first byte at which brackets and braces nest deeper than the limit, or npos.
std::size_t tooDeep(const std::string& text)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{' || c == '[' || c == '(') {
            if (++depth > kMaxQmlNesting)
                return i;
        } else if ((c == '}' || c == ']' || c == ')') && depth > 0) {
            --depth;
        }
    }
    return std::string::npos;
}

} // namespace

bool stripQmlComments(const std::string& text, std::string* stripped, std::size_t* errorOffset)
{
    std::string out;
    out.reserve(text.size());
    bool closeAhead = true;
    CommentStripper grammar(out, closeAhead);
    It first = text.begin();
    try {
        qi::parse(first, text.end(), grammar);
    } catch (const qi::expectation_failure<It>& failure) {
        *errorOffset = static_cast<std::size_t>(failure.first - text.begin());
        return false;
    }
    *stripped = std::move(out);
    return true;
}

bool parseQmlDocument(const std::string& text, Component* root, std::size_t* errorOffset)
{
    const std::size_t deep = tooDeep(text);
    if (deep != std::string::npos) {
        *errorOffset = deep;
        return false;
    }
    QmlGrammar grammar;
    Skip skipper = char_(" \t\n\v\f\r");
    Component result;
    It first = text.begin();
    try {
        if (!qi::phrase_parse(first, text.end(), grammar, skipper, result)) {
            *errorOffset = static_cast<std::size_t>(first - text.begin());
            return false;
        }
    } catch (const qi::expectation_failure<It>& failure) {
        *errorOffset = static_cast<std::size_t>(failure.first - text.begin());
        return false;
    }
    *root = std::move(result);
    return true;
}

} // namespace Serializer
} // namespace zulAssignments
