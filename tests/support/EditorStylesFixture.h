#pragma once
// The editor's run mode with freshly loaded built-in styles around each case, so that drawing code
// reads the default theme's colours and numbers; the run mode before the case comes back after it.

#include <gtest/gtest.h>

#include "editor/support/Styles.h"
#include "plugin/RunMode.h"

class EditorStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedRunMode = GetRunMode();
        SetRunMode(kRunModeEditor);
        ResetStylesForTest();
    }
    void TearDown() override
    {
        SetRunMode(m_savedRunMode);
        ResetStylesForTest();
    }
    // Sets one schematic style in the theme set for this case.
    static void SetTheme(int id, const CStyleValue& value)
    {
        GetSchematicStyle(id);   // loads the families first, so the value is not overwritten by the load
        GetSchematicThemeStyles().SetValue(id, value);
    }

private:
    int m_savedRunMode = kRunModeUnset;
};
