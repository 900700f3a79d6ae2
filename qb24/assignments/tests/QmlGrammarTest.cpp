// The controller QML reader: comment stripping and the grammar of the QML subset, as tables of
// source texts and the tree or error position they give; the writer's layout; and read -> write ->
// read of whole documents.
#include "assignments/AssignmentTypes.h"
#include "assignments/qml/Object.h"
#include "assignments/serializer/QmlGrammar.h"
#include "assignments/serializer/QmlWriter.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using zulAssignments::Serializer::Component;
using zulAssignments::Serializer::sameDocument;
using QmlProperty = zulAssignments::Serializer::Property;
using zulAssignments::Serializer::toQml;
using zulAssignments::Serializer::writeComponent;
using zulAssignments::Serializer::writeValue;
using zulAssignments::Qml::Object;

namespace {

struct ParseOutcome
{
    bool ok = false;
    std::string error; // the rest of the input from the failure position
    Component root;
};

ParseOutcome parseText(const std::string& text)
{
    ParseOutcome outcome;
    outcome.ok = Object::parse(text, &outcome.root, &outcome.error);
    return outcome;
}

std::string trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t\n\r");
    return start == std::string::npos ? std::string() : text.substr(start);
}

const QmlProperty& onlyProperty(const Component& c)
{
    static const QmlProperty none;
    return c.properties.size() == 1 ? c.properties.front() : none;
}

} // namespace

TEST(AssignmentQmlGrammar, SourcesGiveTheirTreesOrFailWhereTheGrammarExpectsMore)
{
    using Check = std::function<void(const Component&)>;
    const struct
    {
        const char* source;
        bool ok;
        const char* errorRest; // for failures: the text the error reports (start of it)
        Check check;
    } cases[] = {
        {"import QtQuick 2.0\nItem {}", true, "",
         [](const Component& c) {
             ASSERT_EQ(c.imports.size(), 1u);
             EXPECT_EQ(c.imports[0], "QtQuick 2.0");
             EXPECT_EQ(c.typeName, "Item");
         }},
        {"import QtQuick  2.0\nItem {}", true, "",
         [](const Component& c) { EXPECT_EQ(c.imports.at(0), "QtQuick  2.0"); }},
        {"import \"lib\"\nItem {}", true, "",
         [](const Component& c) { EXPECT_EQ(c.imports.at(0), "\"lib\""); }},
        {"import QtQuick 2\nItem {}", false, "2\nItem", nullptr},
        {"import QtQuick 2.0 as Q\nItem {}", false, "as Q", nullptr},
        {"", false, "", nullptr},
        {"import QtQuick 2.0\n", false, "", nullptr},
        {"item {}", false, "item", nullptr},
        {"Item {\nitem {}\n}", false, "{}", nullptr},
        {"Item {\nA {}\n}", false, "{}", nullptr},
        {"Item {\nX1 {}\n}", false, "{}", nullptr},
        {"Item {\nproperty int count\n}", true, "",
         [](const Component& c) {
             const QmlProperty& p = onlyProperty(c);
             EXPECT_EQ(p.type, "int");
             EXPECT_EQ(p.name, "count");
             EXPECT_EQ(p.valueKind, QmlProperty::NoValue);
             EXPECT_TRUE(p.isDeclaration);
             EXPECT_FALSE(p.isReadonly);
         }},
        {"Item {\nreadonly property var x: 5\n}", true, "",
         [](const Component& c) {
             const QmlProperty& p = onlyProperty(c);
             EXPECT_TRUE(p.isDeclaration && p.isReadonly);
             EXPECT_EQ(p.value, "5");
             EXPECT_EQ(p.valueKind, QmlProperty::TextValue);
         }},
        {"Item {\nreadonlyFoo: 1\npropertyName: 1\n}", true, "",
         [](const Component& c) {
             ASSERT_EQ(c.properties.size(), 2u);
             EXPECT_EQ(c.properties[0].name, "readonlyFoo");
             EXPECT_EQ(c.properties[1].name, "propertyName");
             for (const QmlProperty& p : c.properties) {
                 EXPECT_FALSE(p.isDeclaration || p.isReadonly);
                 EXPECT_EQ(p.type, "");
             }
         }},
        {"Item {\ndefault property int x\n}", false, "property int x", nullptr},
        {"Item {\nsignal clicked()\n}", false, "clicked()", nullptr},
        {"Item {\nfunction f(a, b) { return a }\n}", true, "",
         [](const Component& c) {
             ASSERT_EQ(c.functions.size(), 1u);
             EXPECT_EQ(c.functions[0].name, "f");
             EXPECT_EQ(c.functions[0].arguments, "a,b");
             EXPECT_EQ(c.functions[0].body, "{ return a }");
         }},
        {"Item {\nfunctionKey: 1\n}", false, ": 1", nullptr},
        {"Item {\nfunction onTimer() { }\n}", false, "() { }", nullptr},
        {"Item {\nanchors { fill: parent }\n}", false, "{ fill", nullptr},
        {"Item {\nBehavior on opacity { NumberAnimation { duration: 100 } }\n"
         "NumberAnimation on x { }\n}",
         true, "",
         [](const Component& c) {
             ASSERT_EQ(c.behaviors.size(), 2u);
             EXPECT_EQ(c.behaviors[0].typeName, "Behavior");
             EXPECT_EQ(c.behaviors[0].property, "opacity");
             EXPECT_EQ(c.behaviors[0].body, "{ NumberAnimation { duration: 100 } }");
             EXPECT_EQ(c.behaviors[1].typeName, "NumberAnimation");
         }},
        {"Item {\nx: foo(a,\nb)\n}", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "foo(a,\nb)"); }},
        {"Item {\nx: a +\nb\n}", false, "}", nullptr},
        {"Item {\nx: 1 ;\ny: 2\r\n}", true, "",
         [](const Component& c) {
             ASSERT_EQ(c.properties.size(), 2u);
             EXPECT_EQ(c.properties[0].value, "1 ");
             EXPECT_EQ(c.properties[1].value, "2\r");
         }},
        {"Item { id: foo }", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "foo "); }},
        {"Item {\nx:\n  42\n}", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "42"); }},
        {"Item { x: a, b: 2 }", true, "",
         [](const Component& c) {
             ASSERT_EQ(c.properties.size(), 2u);
             EXPECT_EQ(c.properties[0].value, "a");
             EXPECT_EQ(c.properties[1].value, "2 ");
         }},
        {"Item { x: 1, 2 }", false, "2 }", nullptr},
        {"Item { x: [1, 2, [3]] }", true, "",
         [](const Component& c) {
             const QmlProperty& p = onlyProperty(c);
             ASSERT_EQ(p.valueKind, QmlProperty::ArrayValue);
             ASSERT_EQ(p.array.items.size(), 3u);
             EXPECT_EQ(p.array.items[2].valueKind, QmlProperty::ArrayValue);
         }},
        {"Item { x: [] }", true, "",
         [](const Component& c) { EXPECT_TRUE(onlyProperty(c).array.items.empty()); }},
        {"Item { x: [1,,2] }", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).array.items.size(), 2u); }},
        {"Item { x: [ } ] }", false, "} ] }", nullptr},
        {"Item { x: {a: 1} }", true, "",
         [](const Component& c) {
             EXPECT_EQ(onlyProperty(c).value, "{a: 1}");
             EXPECT_EQ(onlyProperty(c).valueKind, QmlProperty::TextValue);
         }},
        {"Item { x: Rectangle { } }", true, "",
         [](const Component& c) {
             EXPECT_EQ(onlyProperty(c).valueKind, QmlProperty::ObjectValue);
             EXPECT_EQ(onlyProperty(c).object.typeName, "Rectangle");
         }},
        {"Item { x: Qt.rgba(1, 0, 0, 1) }", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "Qt.rgba(1, 0, 0, 1) "); }},
        {"Item { x: [1, 2].length }", false, " }", nullptr},
        {"Item { x: \"a}b\" }", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "\"a}b\" "); }},
        {"Item { x: \"a\\\"b\" }", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "\"a\\\"b\" "); }},
        {"Item {\nonClicked: { if (a) { b() } }\n}", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "{ if (a) { b() } }"); }},
        {"Item {\nonClicked: if (a) { b() }\n}", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "if (a) { b() "); }},
        {"Item {} trailing text", true, "",
         [](const Component& c) { EXPECT_EQ(c.typeName, "Item"); }},
        // Text is UTF-8: bytes above 0x7F are taken whole in strings and blocks.
        {"Item { name: \"Caf\xc3\xa9\"\nfunction f() { return \"\xe2\x82\xac\" } }", true, "",
         [](const Component& c) {
             EXPECT_EQ(onlyProperty(c).value, "\"Caf\xc3\xa9\"");
             EXPECT_EQ(c.functions.at(0).body, "{ return \"\xe2\x82\xac\" }");
         }},
        // Comments.
        {"Item { x: \"a//b\" } // last line without line feed", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "\"a//b\" "); }},
        {"Item { x: 'a//b'\n}", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "'a"); }},
        {"Item { x: a/* gap */b }", true, "",
         [](const Component& c) { EXPECT_EQ(onlyProperty(c).value, "ab "); }},
        {"Item { x: \"open }", false, "", nullptr},
        {"  \n\t Item {}", true, "", [](const Component& c) { EXPECT_EQ(c.typeName, "Item"); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.source);
        const ParseOutcome outcome = parseText(test.source);
        ASSERT_EQ(outcome.ok, test.ok) << outcome.error;
        // Whether skipped white space lies before or after the reported position is open.
        if (!test.ok)
            EXPECT_EQ(trimmed(outcome.error).rfind(trimmed(test.errorRest), 0), 0u)
                << "error rest: " << outcome.error;
        else if (test.check)
            test.check(outcome.root);
    }
}

TEST(AssignmentQmlGrammar, HostileTextIsRefusedWithoutRecursingOrLooping)
{
    const std::string deep = "Item { x: " + std::string(5000, '[') + std::string(5000, ']') + " }";
    const std::string deepObjects = [] {
        std::string s;
        for (int i = 0; i < 3000; ++i)
            s += "Item { ";
        return s + std::string(3000, '}');
    }();
    const std::string unbalanced = "Item { x: " + std::string(20000, '{') + " }";
    const std::string manyOpenComments = [] {
        std::string s = "Item { x: 1 }";
        for (int i = 0; i < 20000; ++i)
            s += "/*";
        return s;
    }();
    const struct
    {
        const char* name;
        std::string text;
        bool ok;
    } cases[] = {
        {"deep arrays", deep, false},
        {"deep objects", deepObjects, false},
        {"unbalanced braces", unbalanced, false},
        {"unterminated block comments after the root", manyOpenComments, true},
        {"an unterminated block comment stays text", "Item { x: a /* b\n}", false},
        {"comment marker in an array", "Item { x: [ /* ] }", false},
        {"a name starting with a byte above 0x7F", "\xC3\xA9tem { x: 1 }", false},
        {"a member name starting with a byte above 0x7F", "Item { \xFFx: 1 }", false},
        {"an import version with such a byte", "import QtQuick \xB2.0\nItem { }", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ParseOutcome outcome = parseText(test.text);
        EXPECT_EQ(outcome.ok, test.ok) << outcome.error.substr(0, 80);
    }
}

TEST(AssignmentQmlWriter, ComponentsPrintInTheirFixedLayout)
{
    Component empty;
    QmlProperty emptyObjectDeclaration;
    emptyObjectDeclaration.isDeclaration = true;
    emptyObjectDeclaration.type = "var";
    emptyObjectDeclaration.name = "o";
    emptyObjectDeclaration.valueKind = QmlProperty::ObjectValue;

    const struct
    {
        const char* name;
        std::string source;
        std::string written;
    } cases[] = {
        {"declarations, readonly first", "Item {\nreadonly property int a\nproperty var b: 5\n}",
         "\nItem {\n\treadonly property int a\n\tproperty var b: 5\n}\n"},
        {"one-line and multi-line function bodies",
         "Item {\nfunction f() { return 1 }\nfunction g(a, b) {\nreturn a\n}\n}",
         "\nItem {\n\n\tfunction f() { return 1 }\n\tfunction g(a,b)\n\t{\n\t\treturn a\n\t}\n}\n"},
        {"arrays and inline objects",
         "Item { x: [1, 2, 3]\ny: [Rectangle { z: 1 }, 4]\nw: [] }",
         "\nItem {\n\tx: [ 1, 2, 3]\n\ty: [ Rectangle {\n\t\tz: 1 \n\t}, 4]\n\tw: [ ]\n}\n"},
        {"behaviours after functions, children last, imports first",
         "import QtQuick 2.0\nItem { Item { a: 1 }\nBehavior on x { }\nfunction f() {}\nb: 2 }",
         "import QtQuick 2.0\n\nItem {\n\tb: 2 \n\n\tfunction f() {}\n\n\tBehavior on x { }\n\n"
         "\tItem {\n\t\ta: 1 \n\t}\n}\n"},
        {"a brace in a string shifts the lines after it", "Item { a: \"{\"\nb: 1 }",
         "\nItem {\n\ta: \"{\"\n\t\tb: 1 \n\t}\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ParseOutcome outcome = parseText(test.source);
        ASSERT_TRUE(outcome.ok) << outcome.error;
        EXPECT_EQ(toQml(outcome.root, true), test.written);
    }
    EXPECT_EQ(writeComponent(empty, true, false), "");
    EXPECT_EQ(writeValue(emptyObjectDeclaration), "");
    Component holder;
    holder.typeName = "Item";
    holder.properties.push_back(emptyObjectDeclaration);
    holder.children.push_back(empty);
    EXPECT_EQ(toQml(holder, true), "\nItem {\n\tproperty var o\n}\n");
}

// Whatever the reader accepts, the writer's text reads back as the same tree, though members move
// into the writer's order: a saved mapping must load at the next start. Texts that would not
// survive that are refused on the first read.
TEST(AssignmentQmlWriter, AcceptedDocumentsReadBackAsTheSameTree)
{
    const struct
    {
        const char* name;
        const char* source;
        bool accepted;
    } cases[] = {
        {"open quotes in two bodies pair differently once members move",
         "Item {\nItem { function g() { \" // } }\ny: \"a\"\nfunction f() { \" }\n}", false},
        {"unclosed comment in a body would move before a child's \"*/\"",
         "Item {\nItem { x: \"*/\" }\nfunction f() { a /* b }\n}", false},
        {"a slash pair formed when argument white space goes",
         "Item {\nfunction f(a/ /b) { }\n}", false},
        {"a string in the arguments", "Item {\nfunction f(a = \")\") { }\n}", false},
        {"a function name glued to the keyword, written as a behaviour",
         "Item {\nfunctiononX() { }\n}", false},
        {"a declared type glued to the keyword, written as a behaviour",
         "Item {\npropertyonion x\n}", false},
        {"strings in a body keep their braces",
         "Item {\ny: 1\nfunction f() { return \"}\" + \"a\\\"{\" }\nz: \"{\"\n}", true},
        {"strings in brackets keep their brackets", "Item { x: f(\")\", \"]\") }", true},
        {"empty values in bindings, declarations and arrays",
         "Item { x: ; property int d: ,\ny: [;, 1, ;]\nz: [ , ] }", true},
        {"re-indented bodies, strings and multi-line values",
         "Item {\nItem { a: 1 }\nfunction g(a, b) {\n      return \"x\n   y\"\n}\n"
         "Behavior on x {\n  NumberAnimation { }\n}\nv: f(a,\n     b)\n}",
         true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const ParseOutcome first = parseText(test.source);
        ASSERT_EQ(first.ok, test.accepted) << first.error;
        if (!first.ok)
            continue;
        const std::string written = toQml(first.root, true);
        const ParseOutcome second = parseText(written);
        ASSERT_TRUE(second.ok) << written;
        EXPECT_TRUE(sameDocument(first.root, second.root)) << written;
    }
}

TEST(AssignmentQmlWriter, TheProgramsOwnDocumentsSurviveReadWriteRead)
{
    zulAssignments::registerAssignmentTypes();
    for (const char* file :
         {":/zulAssignments/DefaultDevice.qml", ":/zulAssignments/DefaultAssignment.qml",
          ":/zulAssignments/Presets/RK7300V_Kestra_Controller_Device.qml",
          ":/zulAssignments/Presets/RK7300V_Kestra_Controller_Assignments.qml"}) {
        SCOPED_TRACE(file);
        QFile source(QString::fromLatin1(file));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const ParseOutcome first = parseText(source.readAll().toStdString());
        ASSERT_TRUE(first.ok) << first.error;
        const std::string written = toQml(first.root, true);
        const ParseOutcome second = parseText(written);
        ASSERT_TRUE(second.ok) << second.error;
        EXPECT_TRUE(sameDocument(first.root, second.root));
        EXPECT_EQ(toQml(second.root, true), written);
    }
}
