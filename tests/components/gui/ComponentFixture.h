#pragma once
// A root module for component tests: adds components to its contents at their index.
#include <gtest/gtest.h>

#include "core/InstCustom.h"
#include "core/InstFactory.h"

template <class T> T* AddToRoot(CInstCustom& root, T* p)
{
    p->SetContentsIndex(static_cast<short>(root.GetContents().size()));
    root.GetContents().push_back(p);
    return p;
}

inline CInst* MakeInRoot(CInstCustom& root, WORD typeId)
{
    CInst* p = CreateInstById(typeId, &root, nullptr);
    EXPECT_NE(p, nullptr) << typeId;
    return p ? AddToRoot(root, p) : nullptr;
}

class GuiComponentFixture : public ::testing::Test {
protected:
    template <class T> T* Add(T* p) { return AddToRoot(m_root, p); }
    CInst* Make(WORD typeId) { return MakeInRoot(m_root, typeId); }

    CInstCustom m_root{1, nullptr, nullptr};
};
