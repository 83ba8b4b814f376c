#pragma once
// A root module for component tests: adds components to its contents at their index.
#include <gtest/gtest.h>

#include "core/InstCustom.h"
#include "core/InstFactory.h"

class GuiComponentFixture : public ::testing::Test {
protected:
    template <class T> T* Add(T* p)
    {
        p->SetContentsIndex(static_cast<short>(m_root.GetContents().size()));
        m_root.GetContents().push_back(p);
        return p;
    }
    CInst* Make(WORD typeId)
    {
        CInst* p = CreateInstById(typeId, &m_root, nullptr);
        EXPECT_NE(p, nullptr) << typeId;
        return p ? Add(p) : nullptr;
    }

    CInstCustom m_root{1, nullptr, nullptr};
};
