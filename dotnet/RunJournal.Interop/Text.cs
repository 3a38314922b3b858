using System;
using System.Collections.Generic;
using System.Runtime.InteropServices;
using System.Text;

namespace RunJournal.Interop {

// Strings to and from the library's narrow text, as UTF-8.
internal static class Text {
    // Refuses a string that is not valid UTF-16 (a lone surrogate) instead of
    // sending a replacement character.
    private static readonly Encoding Strict = new UTF8Encoding(false, true);

    // NUL-terminated UTF-8. The library keeps text up to a NUL, so one inside
    // is refused rather than cut off.
    internal static byte[] ToNative(string text, string paramName) {
        if (text == null)
            throw new ArgumentNullException(paramName);
        if (text.IndexOf('\0') >= 0)
            throw new ArgumentException("the text contains a NUL character", paramName);
        byte[] bytes;
        try {
            bytes = Strict.GetBytes(text);
        } catch (EncoderFallbackException e) {
            throw new ArgumentException("the text is not valid UTF-16", paramName, e);
        }
        byte[] native = new byte[bytes.Length + 1];
        Buffer.BlockCopy(bytes, 0, native, 0, bytes.Length);
        return native;
    }

    // Bytes that are not UTF-8 become U+FFFD; the byte forms keep them.
    internal static string FromNative(byte[] bytes) {
        return Encoding.UTF8.GetString(bytes);
    }

    // A NUL-terminated string of the library's, without its NUL.
    internal static byte[] NativeString(IntPtr text) {
        if (text == IntPtr.Zero)
            return new byte[0];
        int length = 0;
        while (System.Runtime.InteropServices.Marshal.ReadByte(text, length) != 0)
            ++length;
        byte[] bytes = new byte[length];
        System.Runtime.InteropServices.Marshal.Copy(text, bytes, 0, length);
        return bytes;
    }

    // The record field up to its first zero byte, or all of it.
    internal static byte[] FieldBytes(byte[] field) {
        int length = Array.IndexOf(field, (byte)0);
        if (length < 0)
            length = field.Length;
        byte[] bytes = new byte[length];
        Buffer.BlockCopy(field, 0, bytes, 0, length);
        return bytes;
    }
}

// Strings as an array of pointers to NUL-terminated UTF-8 copies, for a
// call that takes `const char* const*`; disposing frees the copies.
internal sealed class NativeStrings : IDisposable {
    internal NativeStrings(IEnumerable<string> texts, string paramName) {
        var pointers = new List<IntPtr>();
        try {
            foreach (string text in texts) {
                byte[] native = Text.ToNative(text, paramName);
                IntPtr copy = Marshal.AllocHGlobal(native.Length);
                pointers.Add(copy);
                Marshal.Copy(native, 0, copy, native.Length);
            }
        } catch {
            Free(pointers);
            throw;
        }
        Pointers = pointers.ToArray();
    }

    internal IntPtr[] Pointers { get; private set; }

    public void Dispose() {
        Free(Pointers);
        Pointers = new IntPtr[0];
    }

    private static void Free(IEnumerable<IntPtr> pointers) {
        foreach (IntPtr pointer in pointers)
            Marshal.FreeHGlobal(pointer);
    }
}

}
