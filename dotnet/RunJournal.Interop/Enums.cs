namespace RunJournal.Interop {

/// <summary>What an item stands for.</summary>
public enum ItemType {
    /// <summary>No particular kind; for messages, the nearest item that is not a message.</summary>
    Unknown = 0,
    /// <summary>The report's root.</summary>
    Root = 1,
    /// <summary>A step of the job.</summary>
    Activity = 2,
    /// <summary>A file.</summary>
    File = 3,
    /// <summary>A model.</summary>
    Model = 4,
    /// <summary>A style.</summary>
    Style = 5,
    /// <summary>A piece.</summary>
    Piece = 6,
    /// <summary>A rule table.</summary>
    RuleTable = 7,
    /// <summary>A size.</summary>
    Size = 8,
    /// <summary>A message: INFO, WARNING or FATAL by its status.</summary>
    Message = 9,
    /// <summary>A notch table.</summary>
    NotchTable = 10,
    /// <summary>A marker.</summary>
    Marker = 11,
    /// <summary>Digitize data.</summary>
    DigitizeData = 12,
}

/// <summary>An item's status; a larger one is worse.</summary>
public enum ItemStatus {
    /// <summary>Nothing wrong.</summary>
    Info = 0,
    /// <summary>Something to look at.</summary>
    Warning = 1,
    /// <summary>Something failed.</summary>
    Fatal = 2,
}

/// <summary>An item's saved state; a larger one is stronger.</summary>
public enum SavedState {
    /// <summary>Saving does not apply.</summary>
    None = 0,
    /// <summary>Not saved.</summary>
    NotSaved = 1,
    /// <summary>Saved.</summary>
    Saved = 2,
}

/// <summary>The status codes of the C interface.</summary>
public enum StatusCode {
    /// <summary>The call did what it says.</summary>
    Ok = 0,
    /// <summary>A required argument was missing.</summary>
    BadArgument = 1,
    /// <summary>An index that names neither the root nor an item.</summary>
    BadIndex = 2,
    /// <summary>A buffer too short for the result.</summary>
    BufferTooShort = 3,
    /// <summary>The library could not get the memory it needed.</summary>
    OutOfMemory = 4,
    /// <summary>Any other failure inside the library.</summary>
    Failed = 5,
    /// <summary>A file could not be created, written or read.</summary>
    IOError = 6,
    /// <summary>A file is not a journal, is too new, or is damaged.</summary>
    BadJournal = 7,
    /// <summary>A document is not a report in JSON form.</summary>
    BadDocument = 8,
}

/// <summary>The exchange formats a report is written in.</summary>
public enum ExportFormat {
    /// <summary>One JSON document, read back by <see cref="Report.ReadJson"/>.</summary>
    Json = 0,
    /// <summary>JUnit XML: a suite per activity, a case per file and model.</summary>
    JUnit = 1,
    /// <summary>OTLP/JSON, one export request per line.</summary>
    Otlp = 2,
    /// <summary>Trace events: items as complete events.</summary>
    Trace = 3,
}

/// <summary>What changed between two runs.</summary>
public enum DiffKind {
    /// <summary>An object in the new run only.</summary>
    ObjectAdded = 0,
    /// <summary>An object in the base run only.</summary>
    ObjectRemoved = 1,
    /// <summary>The object's own status differs.</summary>
    StatusChanged = 2,
    /// <summary>More FATAL messages with this text.</summary>
    NewFatal = 3,
    /// <summary>More WARNING messages with this text.</summary>
    NewWarning = 4,
    /// <summary>Fewer FATAL messages with this text.</summary>
    ResolvedFatal = 5,
    /// <summary>Fewer WARNING messages with this text.</summary>
    ResolvedWarning = 6,
    /// <summary>Longer beyond the threshold.</summary>
    Slower = 7,
    /// <summary>Shorter beyond the threshold.</summary>
    Faster = 8,
    /// <summary>A field differs or is in one run only: <see cref="Difference.Field"/>, <see cref="Difference.BaseValue"/>, <see cref="Difference.NewValue"/>.</summary>
    FieldChanged = 9,
}

}
