// The enums, which the build generates from the C interface's header: the
// members and values callers have been compiled against, and the values as
// the library itself names them.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;
using NUnit.Framework;
using RunJournal.Interop;

[TestFixture]
public class EnumTests {
    static readonly Dictionary<Type, string> Members = new Dictionary<Type, string> {
        { typeof(ItemType), "Unknown=0 Root=1 Activity=2 File=3 Model=4 Style=5 Piece=6 " +
                                "RuleTable=7 Size=8 Message=9 NotchTable=10 Marker=11 DigitizeData=12" },
        { typeof(ItemStatus), "Info=0 Warning=1 Fatal=2" },
        { typeof(SavedState), "None=0 NotSaved=1 Saved=2" },
        { typeof(StatusCode), "Ok=0 BadArgument=1 BadIndex=2 BufferTooShort=3 OutOfMemory=4 " +
                                  "Failed=5 IOError=6 BadJournal=7 BadDocument=8" },
        { typeof(ExportFormat), "Json=0 JUnit=1 Otlp=2 Trace=3" },
        { typeof(DiffKind), "ObjectAdded=0 ObjectRemoved=1 StatusChanged=2 NewFatal=3 " +
                                "NewWarning=4 ResolvedFatal=5 ResolvedWarning=6 Slower=7 Faster=8 " +
                                "FieldChanged=9" },
        { typeof(FieldKind), "Integer=0 Real=1 Boolean=2 Text=3" },
    };

    static string Listed(Type type) {
        return string.Join(" ", Enum.GetValues(type).Cast<object>().Select(
                                    v => Enum.GetName(type, v) + "=" + Convert.ToInt32(v)));
    }

    // RuleTable -> RULE_TABLE.
    static string ConstantName(ItemType type) {
        return Regex.Replace(type.ToString(), "(?<=[a-z])(?=[A-Z])", "_").ToUpperInvariant();
    }

    [Test]
    public void EachEnumHasItsMembersAndValues() {
        foreach (KeyValuePair<Type, string> entry in Members) {
            Assert.AreEqual(typeof(int), Enum.GetUnderlyingType(entry.Key), entry.Key.Name);
            Assert.AreEqual(entry.Value, Listed(entry.Key), entry.Key.Name);
        }
        CollectionAssert.AreEquivalent(
            Members.Keys.Where(t => t.IsPublic).Select(t => t.Name),
            typeof(Report).Assembly.GetExportedTypes().Where(t => t.IsEnum).Select(t => t.Name));
    }

    [Test]
    public void TheLibraryNamesTheValuesAsTheAssemblyDoes() {
        foreach (ItemType type in Enum.GetValues(typeof(ItemType)))
            Assert.AreEqual(ConstantName(type),
                            Marshal.PtrToStringAnsi(NativeMethods.rj_type_name((int)type)));
        Assert.AreEqual("", Marshal.PtrToStringAnsi(NativeMethods.rj_type_name(13)));
        using (var report = new Report("R")) {
            foreach (SavedState saved in Enum.GetValues(typeof(SavedState)))
                report.AddItem("f", ItemType.File, saved: saved);
            foreach (ItemStatus status in Enum.GetValues(typeof(ItemStatus)))
                report.AddItem("m", ItemType.Message, status);
            Assert.AreEqual("R \n    FILE: f \n    FILE: f (NOT_SAVED) \n    FILE: f (SAVED) \n" +
                                "    INFO: m \n    WARNING: m \n    FATAL: m \n",
                            report.TextForm());
        }
        string unknown = Marshal.PtrToStringAnsi(NativeMethods.rj_status_string(9));
        var strings = new HashSet<string>();
        foreach (StatusCode code in Enum.GetValues(typeof(StatusCode))) {
            string text = Marshal.PtrToStringAnsi(NativeMethods.rj_status_string((int)code));
            Assert.AreNotEqual(unknown, text, code.ToString());
            Assert.IsTrue(strings.Add(text), code.ToString());
        }
    }
}
