using System.Runtime.InteropServices;

namespace RunJournal.Interop {

/// <summary>What the loaded librunjournal says about itself.</summary>
public static class Library {
    /// <summary>The version of the loaded library, "major.minor.patch.tweak".</summary>
    public static string Version {
        get { return Marshal.PtrToStringAnsi(NativeMethods.rj_version()); }
    }
}

}
