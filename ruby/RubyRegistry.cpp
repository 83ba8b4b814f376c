// The Registry class (values below a root key and a remembered sub-key) and the DropListItems class
// (a parsed drop-list definition).

#include <algorithm>

#include "components/gui/DropList.h"
#include "plugin/RegistryKey.h"
#include "ruby/RubyData_p.h"
#include "ruby/RubyGlobals.h"
#include "ruby/RubyValues.h"

namespace {

VALUE g_cRegistry = Qfalse;
VALUE g_cDropListItems = Qfalse;

// ---- Registry -----------------------------------------------------------------------------------

constexpr auto Key = RubyRecordOf<CRegistryKey>;

struct SRootName {
    const char* pszName;
    HKEY hRoot;
};

// HKEY_CURRENT_CONFIG is known by name but refused as a root, so such a path stays a sub-key.
const SRootName kRootNames[] = {
    {"HKEY_CURRENT_USER", HKEY_CURRENT_USER}, {"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
    {"HKEY_USERS", HKEY_USERS},               {"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
    {"HKEY_CURRENT_CONFIG", HKEY_CURRENT_CONFIG},
};

bool SetKeyPath(CRegistryKey& key, const CString& path, bool create)
{
    if (path.IsEmpty())
        return false;
    const int slash = path.Find('\\');
    CString root = slash < 0 ? path : path.Left(slash);
    CString subKey = slash < 0 ? CString() : path.Mid(slash + 1);
    root.MakeUpper();
    bool result = false;
    for (const SRootName& entry : kRootNames) {
        if (root == entry.pszName) {
            result = key.SetRootKey(entry.hRoot);
            break;
        }
    }
    if (!result)
        subKey = path;
    if (!subKey.IsEmpty())
        result = key.Open(subKey, create, false);
    return result;
}

bool CreateFlag(int argc, const VALUE* argv)
{
    return argc >= 2 && argv[1] == Qtrue;
}

VALUE RegistryNew(int argc, VALUE* argv, VALUE klass)
{
    const CString path = argc >= 1 ? RubyValueToText(argv[0]) : CString();
    auto* pKey = new CRegistryKey;
    pKey->SetNoFlush(true);
    if (!path.IsEmpty() && !SetKeyPath(*pKey, path, CreateFlag(argc, argv))) {
        delete pKey;
        return Qnil;
    }
    return rb_data_object_wrap(klass, pKey, nullptr, RubyFreeRecord<CRegistryKey>);
}

VALUE RegistrySetKey(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey* pKey = Key(self);
    const CString path = argc >= 1 ? RubyValueToText(argv[0]) : CString();
    return SetKeyPath(*pKey, path, CreateFlag(argc, argv)) ? Qtrue : Qfalse;
}

// The value name of a read; empty (nil for the script) when there is none.
CString ReadName(int argc, const VALUE* argv)
{
    return argc >= 1 ? RubyValueToText(argv[0]) : CString();
}

VALUE RegistryReadBool(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey* pKey = Key(self);
    const CString name = ReadName(argc, argv);
    if (name.IsEmpty())
        return Qnil;
    return pKey->ReadBool(name.GetString(), argc >= 2 && argv[1] == Qtrue) ? Qtrue : Qfalse;
}

VALUE RegistryReadInt(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey* pKey = Key(self);
    const CString name = ReadName(argc, argv);
    if (name.IsEmpty())
        return Qnil;
    return INT2NUM(pKey->ReadInt(name.GetString(), argc >= 2 ? RubyValueToInt(argv[1]) : 0));
}

VALUE RegistryReadFloat(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey* pKey = Key(self);
    const CString name = ReadName(argc, argv);
    if (name.IsEmpty())
        return Qnil;
    return rb_float_new(pKey->ReadDouble(name.GetString(), argc >= 2 ? RubyValueToFloat(argv[1]) : 0.0));
}

VALUE RegistryReadString(int argc, VALUE* argv, VALUE self)
{
    CRegistryKey* pKey = Key(self);
    const CString name = ReadName(argc, argv);
    if (name.IsEmpty())
        return Qnil;
    return RubyTextToString(pKey->ReadString(name.GetString(), argc >= 2 ? RubyValueToText(argv[1]) : CString()));
}

VALUE RegistryWriteBool(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey* pKey = Key(self);
    const CString name = RubyValueToText(nameValue);
    if (name.IsEmpty())
        return Qfalse;
    return pKey->WriteInt(name.GetString(), value == Qtrue ? 1 : 0) ? Qtrue : Qfalse;
}

VALUE RegistryWriteInt(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey* pKey = Key(self);
    const CString name = RubyValueToText(nameValue);
    if (name.IsEmpty())
        return Qfalse;
    return pKey->WriteInt(name.GetString(), RubyValueToInt(value)) ? Qtrue : Qfalse;
}

VALUE RegistryWriteFloat(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey* pKey = Key(self);
    const CString name = RubyValueToText(nameValue);
    if (name.IsEmpty())
        return Qfalse;
    // Read in single precision, stored widened: 0.1 reads back as 0.10000000149011612.
    return pKey->WriteDouble(name.GetString(), static_cast<double>(RubyValueToFloat(value))) ? Qtrue : Qfalse;
}

VALUE RegistryWriteString(VALUE self, VALUE nameValue, VALUE value)
{
    CRegistryKey* pKey = Key(self);
    const CString name = RubyValueToText(nameValue);
    if (name.IsEmpty())
        return Qfalse;
    return pKey->WriteString(name.GetString(), RubyValueToText(value)) ? Qtrue : Qfalse;
}

// ---- DropListItems ------------------------------------------------------------------------------

constexpr auto AllocItems = RubyAllocRecord<CDropListItems>;
constexpr auto Items = RubyRecordOf<CDropListItems>;

VALUE ItemsInitialize(int argc, VALUE* argv, VALUE self)
{
    Items(self)->SetText(argc >= 1 ? RubyValueToText(argv[0]) : CString());
    return self;
}

VALUE ItemsInitializeCopy(VALUE self, VALUE other)
{
    if (self != other && RTEST(rb_obj_is_kind_of(other, g_cDropListItems)))
        Items(self)->SetText(Items(other)->GetText());
    return self;
}

VALUE ItemsText(VALUE self)
{
    return RubyTextToString(Items(self)->GetText());
}

VALUE ItemsDump(VALUE self, VALUE)
{
    return ItemsText(self);
}

VALUE ItemsLoad(VALUE, VALUE text)
{
    const VALUE object = AllocItems(g_cDropListItems);
    Items(object)->SetText(RubyValueToText(text));
    return object;
}

VALUE ItemsCount(VALUE self)
{
    return INT2FIX(static_cast<long>(Items(self)->GetEntries().size()));
}

VALUE EntryHash(const CDropListItem& entry)
{
    VALUE hash = rb_hash_new();
    rb_hash_aset(hash, ID2SYM(rb_intern("text")), RubyTextToString(entry.m_text));
    rb_hash_aset(hash, ID2SYM(rb_intern("index")), INT2FIX(entry.m_index));
    rb_hash_aset(hash, ID2SYM(rb_intern("level")), INT2FIX(entry.m_level));
    rb_hash_aset(hash, ID2SYM(rb_intern("isPopup")), entry.m_bSubmenu ? Qtrue : Qfalse);
    return hash;
}

VALUE ItemsOptions(VALUE self)
{
    VALUE list = rb_ary_new();
    for (const CDropListItem& entry : Items(self)->GetEntries())
        rb_ary_push(list, EntryHash(entry));
    return list;
}

VALUE ItemsHighestIndex(VALUE self)
{
    int highest = 0;
    for (const CDropListItem& entry : Items(self)->GetEntries()) {
        if (!entry.m_bSubmenu)
            highest = std::max(highest, entry.m_index);
    }
    return INT2FIX(highest);
}

VALUE ItemsGetOptionByIndex(VALUE self, VALUE index)
{
    const CDropListItem* pEntry = Items(self)->FindItem(RubyValueToInt(index), true);
    return pEntry ? EntryHash(*pEntry) : Qnil;
}

}  // namespace

void DefineRubyRegistry()
{
    g_cRegistry = rb_define_class("Registry", rb_cObject);
    rb_gc_register_address(&g_cRegistry);
    rb_undef_alloc_func(g_cRegistry);
    rb_define_singleton_method(g_cRegistry, "new", RegistryNew, -1);
    rb_define_method(g_cRegistry, "setKey", RegistrySetKey, -1);
    rb_define_method(g_cRegistry, "readBool", RegistryReadBool, -1);
    rb_define_method(g_cRegistry, "readInt", RegistryReadInt, -1);
    rb_define_method(g_cRegistry, "readFloat", RegistryReadFloat, -1);
    rb_define_method(g_cRegistry, "readString", RegistryReadString, -1);
    rb_define_method(g_cRegistry, "writeBool", RegistryWriteBool, 2);
    rb_define_method(g_cRegistry, "writeInt", RegistryWriteInt, 2);
    rb_define_method(g_cRegistry, "writeFloat", RegistryWriteFloat, 2);
    rb_define_method(g_cRegistry, "writeString", RegistryWriteString, 2);
}

void DefineRubyDropListItems()
{
    g_cDropListItems = rb_define_class("DropListItems", rb_cObject);
    rb_gc_register_address(&g_cDropListItems);
    rb_define_alloc_func(g_cDropListItems, AllocItems);
    rb_define_method(g_cDropListItems, "initialize", ItemsInitialize, -1);
    rb_define_method(g_cDropListItems, "initialize_copy", ItemsInitializeCopy, 1);
    rb_define_method(g_cDropListItems, "_dump", ItemsDump, 1);
    rb_define_singleton_method(g_cDropListItems, "_load", ItemsLoad, 1);
    rb_define_method(g_cDropListItems, "items", ItemsText, 0);
    rb_define_method(g_cDropListItems, "count", ItemsCount, 0);
    rb_define_method(g_cDropListItems, "options", ItemsOptions, 0);
    rb_define_method(g_cDropListItems, "highestIndex", ItemsHighestIndex, 0);
    rb_define_method(g_cDropListItems, "getOptionByIndex", ItemsGetOptionByIndex, 1);
}
