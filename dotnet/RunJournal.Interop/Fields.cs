using System;
using System.Collections.Generic;
using System.Collections.ObjectModel;
using System.Runtime.InteropServices;

namespace RunJournal.Interop {

// Fields' values between the library's rj_field_value and .NET: a long, a
// double, a bool or a string.
internal static class FieldValues {
    internal static object FromNative(NativeFieldValue value) {
        switch ((FieldKind)value.kind) {
        case FieldKind.Integer:
            return value.integer;
        case FieldKind.Real:
            return value.real;
        case FieldKind.Boolean:
            return value.boolean != 0;
        default:
            return Text.FromNative(Bytes(value.text, value.text_length));
        }
    }

    internal static byte[] Bytes(IntPtr text, UIntPtr length) {
        var bytes = new byte[(long)length.ToUInt64()];
        if (bytes.Length > 0)
            Marshal.Copy(text, bytes, 0, bytes.Length);
        return bytes;
    }

    internal static NativeFieldValue Of(long value) {
        return new NativeFieldValue { kind = (int)FieldKind.Integer, integer = value };
    }

    internal static NativeFieldValue Of(double value) {
        return new NativeFieldValue { kind = (int)FieldKind.Real, real = value };
    }

    internal static NativeFieldValue Of(bool value) {
        return new NativeFieldValue { kind = (int)FieldKind.Boolean, boolean = value ? 1 : 0 };
    }

    // A text's value points into `bytes`, which the caller keeps pinned for the call.
    internal static NativeFieldValue Of(IntPtr bytes, int length) {
        return new NativeFieldValue { kind = (int)FieldKind.Text, text = bytes,
                                      text_length = new UIntPtr((uint)length) };
    }

    // The fields of a copy the library made (rj_item_fields), in their order.
    internal static IReadOnlyDictionary<string, object> Read(IntPtr fields) {
        UIntPtr count;
        Status.Check(NativeMethods.rj_fields_count(fields, out count), "rj_fields_count");
        var read = new Dictionary<string, object>();
        for (ulong i = 0; i < count.ToUInt64(); ++i) {
            IntPtr key;
            UIntPtr keyLength;
            NativeFieldValue value;
            Status.Check(NativeMethods.rj_fields_get(fields, new UIntPtr(i), out key,
                                                     out keyLength, out value),
                         "rj_fields_get");
            read[Text.FromNative(Bytes(key, keyLength))] = FromNative(value);
        }
        return new ReadOnlyDictionary<string, object>(read);
    }
}

}
