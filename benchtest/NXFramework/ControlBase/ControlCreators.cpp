#include "ControlBase/ControlCreators.h"

#include "Controls/Button.h"
#include "Controls/CenteredSlider.h"
#include "Controls/CheckedComboBox.h"
#include "Controls/CheckedListBox.h"
#include "Controls/CheckedListBoxItem.h"
#include "Controls/ComboBox.h"
#include "Controls/ComboMenu.h"
#include "Controls/ComboSlider.h"
#include "Controls/FileDropper.h"
#include "Controls/Knob.h"
#include "Controls/Label.h"
#include "Controls/LevelMeter.h"
#include "Controls/ListBox.h"
#include "Controls/ListBoxItem.h"
#include "Controls/MainMenu.h"
#include "Controls/MenuListBoxItem.h"
#include "Controls/MultiColumnListBox.h"
#include "Controls/NumericUpDown.h"
#include "Controls/Panel.h"
#include "Controls/PopupMenu.h"
#include "Controls/ProgressBar.h"
#include "Controls/Scrollbar.h"
#include "Controls/Slider.h"
#include "Controls/SplitterBase.h"
#include "Controls/StatusBar.h"
#include "Controls/TabControl.h"
#include "Controls/TextBox.h"
#include "Controls/ToolTip.h"
#include "Controls/TreeView.h"
#include "Controls/TreeViewItem.h"
#include "Include/Assert.h"

namespace NX {

void ReportCreateStep(int line)
{
    ReportAssertion("Application/../ControlBase/Control", line);
}

const FrameworkControlClass* GetFrameworkControlClasses(int& count)
{
    // clang-format off
    static const FrameworkControlClass table[] = {
        {"Framework.Button", &CreateControlOfClass<LButton>, 94},
        {"Framework.OverlayButton", &CreateControlOfClass<LListBoxItem>, 97},
        {"Framework.ListBox", &CreateControlOfClass<LListBox>, 99},
        {"Framework.listboxNoScroll", &CreateControlOfClass<LListBox>, 100},
        {"Framework.ListBoxItem", &CreateControlOfClass<LListBoxItem>, 101},
        {"Framework.CheckedListBox", &CreateControlOfClass<LCheckedListBox>, 102},
        {"Framework.CheckedListBoxItem", &CreateControlOfClass<LCheckedListBoxItem>, 103},
        {"Framework.ListBoxWithIcons", &CreateControlOfClass<LCheckedListBox>, 104},
        {"Framework.listbox2ColumnSortable", &CreateControlOfClass<LMultiColumnListBox>, 105},
        {"Framework.ScrollBar", &CreateControlOfClass<LScrollbar>, 106},
        {"Framework.ScrollChannel", &CreateControlOfClass<LPanel>, 107},
        {"Framework.ComboBox", &CreateControlOfClass<LComboBox>, 108},
        {"Framework.ComboTextBox", &CreateControlOfClass<LComboBox>, 109},
        {"Framework.CheckedComboBox", &CreateControlOfClass<LCheckedComboBox>, 110},
        {"Framework.ComboBoxWithIcons", &CreateControlOfClass<LCheckedComboBox>, 111},
        {"Framework.ComboSlider", &CreateControlOfClass<LComboSlider>, 112},
        {"Framework.ComboSlider.DropDownPanel", &CreateControlOfClass<LPanel>, 113},
        {"Framework.Slider", &CreateControlOfClass<LSlider>, 114},
        {"Framework.Knob", &CreateControlOfClass<LKnob>, 115},
        {"Framework.TabControl", &CreateControlOfClass<LTabControl>, 116},
        {"Framework.Label", &CreateControlOfClass<LLabel>, 117},
        {"Framework.TextBox", &CreateControlOfClass<LTextBox>, 118},
        {"Framework.NumericUpDown", &CreateControlOfClass<LNumericUpDown>, 119},
        {"Framework.Panel", &CreateControlOfClass<LPanel>, 120},
        {"Framework.ToolTip", &CreateControlOfClass<LToolTip>, 121},
        {"Framework.PopupMenu", &CreateControlOfClass<LPopupMenu>, 122},
        {"Framework.MenuItem", &CreateControlOfClass<LMenuListBoxItem>, 123},
        {"Framework.ComboMenu", &CreateControlOfClass<LComboMenu>, 124},
        {"Framework.MainMenu", &CreateControlOfClass<LMainMenu>, 125},
        {"Framework.FileDropper", &CreateControlOfClass<LFileDropper>, 126},
        {"Framework.StatusBar", &CreateControlOfClass<LStatusBar>, 127},
        {"Framework.SplitterH", &CreateControlOfClass<LSplitterH>, 128},
        {"Framework.SplitterV", &CreateControlOfClass<LSplitterV>, 129},
        {"Framework.LevelMeter", &CreateControlOfClass<LLevelMeter>, 130},
        {"Framework.ProgressBar", &CreateControlOfClass<LProgressBar>, 131},
        {"Framework.TreeView", &CreateControlOfClass<LTreeView>, 132},
        {"Framework.TreeViewItem", &CreateControlOfClass<LTreeViewItem>, 133},
        {"Framework.CenteredSlider", &CreateControlOfClass<LCenteredSlider>, 135},
        {"Framework.CenteredSliderBounds", &CreateControlOfClass<LPanel>, 136},
    };
    // clang-format on
    count = static_cast<int>(sizeof table / sizeof table[0]);
    return table;
}

} // namespace NX
