#pragma once
// A native record owned by its Ruby data object: made by the class's allocator, deleted when Ruby
// collects the object. For the sources of this folder.

#include "ruby/RubyApi_p.h"

template <class T>
void RubyFreeRecord(void* p)
{
    delete static_cast<T*>(p);
}

template <class T>
VALUE RubyAllocRecord(VALUE klass)
{
    return rb_data_object_wrap(klass, new T, nullptr, RubyFreeRecord<T>);
}

// The record of self, after the data-object check (a TypeError for anything else).
template <class T>
T* RubyRecordOf(VALUE self)
{
    rb_check_type(self, T_DATA);
    return static_cast<T*>(DATA_PTR(self));
}
