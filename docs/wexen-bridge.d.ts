// Type declarations for the Wexen Store launcher's script bridge, window.wexen, as a store
// page sees it. docs/bridge.md describes every command, its errors and who may call it.
//
// Use from a plain script with a JSDoc-checked build:
//   tsc --noEmit --checkJs --allowJs --lib es2020,dom docs/wexen-bridge.d.ts your-page.js

declare namespace WexenBridge {
  /** The phase of an install job, in the order a job passes through them. */
  type InstallPhase = "downloading" | "verifying" | "extracting" | "done" | "error" | "cancelled";

  /** One install job's progress: an element of install_status's answer. */
  interface InstallProgress {
    gameId: string;
    phase: InstallPhase;
    /** Work done in this phase: bytes downloaded, or bytes unpacked; 0 while verifying. */
    received: number;
    /** Expected work in this phase, in the same unit; 0 when not known. */
    total: number;
    /** The failure message once the phase is "error"; null otherwise. */
    error: string | null;
  }

  /** An installed game, as installed_games lists it. */
  interface InstalledGame {
    gameId: string;
    slug: string;
    title: string;
    version: string;
    /** Absolute path of the game's install folder. */
    installDir: string;
    /** The program that Play starts, relative to installDir, parts joined by "/". */
    launch: string;
    /** Bytes the install folder takes. */
    sizeOnDisk: number;
    /** When it was installed, in whole seconds since 1970-01-01 UTC. */
    installedAt: number;
    /** When it was last started, in whole seconds since 1970-01-01 UTC; null if never. */
    lastPlayed: number | null;
  }

  /** desktop_info's answer. */
  interface DesktopInfo {
    appVersion: string;
    os: string;
    arch: string;
    platform: string;
    /** The store address the launcher opened (WEXEN_STORE_URL when set and valid). */
    storeUrl: string;
  }

  /** check_app_update's answer. */
  interface UpdateInfo {
    available: boolean;
    /** The announced version; null when available is false. */
    version: string | null;
    /** The release notes; null when there are none or no update. */
    notes: string | null;
    /** The running launcher's version. */
    current: string;
  }

  interface InstallGameArgs {
    /** The game's identifier: 1 to 128 of A-Z a-z 0-9 + - . _, not starting with ".". */
    gameId: string;
    /** Same rule as gameId. */
    slug: string;
    /** Shown to the player; control characters are removed, then cut to 200 characters. */
    title: string;
    /** Same rule as gameId; names the install folder. */
    version: string;
    /** https address of the archive or program on an allowed download host. */
    url: string;
    /** Expected download size in bytes: the total while the server sends no length. */
    size?: number | null;
    /** Expected SHA-256 of the download, 64 hexadecimal digits; "" or absent: not checked. */
    sha256?: string | null;
    /** The program to start, relative to the install folder with "/" between parts. */
    launch?: string | null;
  }

  interface GameArgs {
    gameId: string;
  }

  interface InstallStatusArgs {
    /** One game's job; absent: every job, finished ones included. */
    gameId?: string | null;
  }

  /** Every command a store page may call: its arguments and its answer. */
  interface Commands {
    install_game: { args: InstallGameArgs; result: null };
    cancel_install: { args: GameArgs; result: null };
    install_status: { args: InstallStatusArgs; result: InstallProgress[] };
    installed_games: { args: Record<string, never>; result: InstalledGame[] };
    launch_game: { args: GameArgs; result: null };
    reveal_game: { args: GameArgs; result: null };
    uninstall_game: { args: GameArgs; result: null };
    desktop_info: { args: Record<string, never>; result: DesktopInfo };
    check_app_update: { args: Record<string, never>; result: UpdateInfo };
    /** Does not answer on success: once installed, the updated launcher starts and this one ends. */
    install_app_update: { args: Record<string, never>; result: never };
  }

  type CommandName = keyof Commands;

  /** The arguments of a command: optional where the command needs none. */
  type ArgsOf<C extends CommandName> = {} extends Commands[C]["args"]
    ? [args?: Commands[C]["args"]]
    : [args: Commands[C]["args"]];

  /** What the launcher sends with an event. */
  interface EventMessage<T> {
    event: string;
    payload: T;
  }

  interface Events {
    "install-progress": InstallProgress;
    "app-update-available": UpdateInfo;
  }

  interface Bridge {
    /**
     * Calls a command. Resolves with its answer; rejects with one message string (the
     * command's own message, the launcher's argument error, or "Command <name> not allowed
     * by ACL" for a page the grants do not name).
     */
    invoke<C extends CommandName>(command: C, ...args: ArgsOf<C>): Promise<Commands[C]["result"]>;
    /**
     * Asks the launcher's event command (listen_event) to deliver an event. No page is
     * granted that command, so the promise rejects with "Command listen_event not allowed by
     * ACL": follow installs with install_status instead.
     */
    listen<E extends keyof Events>(
      event: E,
      handler: (message: EventMessage<Events[E]>) => void,
    ): Promise<() => void>;
  }
}

interface Window {
  /** Present only in the launcher's window, on a page the launcher injected it into. */
  readonly wexen: WexenBridge.Bridge;
}
