// The few WASI imports the module links (its C library's stdio and clock),
// answered without a system: output goes to the console, there is no file.
// The page, the audio worklet and the Node tests all instantiate with these.
const kBadFile = 8;  // WASI errno EBADF

export function wasiImports(getMemory) {
  const decoder = typeof TextDecoder === 'function' ? new TextDecoder() : null;
  return {
    wasi_snapshot_preview1: {
      fd_write(fd, iovs, count, written) {
        const memory = getMemory();
        const view = new DataView(memory.buffer);
        let total = 0;
        let text = '';
        for (let i = 0; i < count; ++i) {
          const base = view.getUint32(iovs + 8 * i, true);
          const length = view.getUint32(iovs + 8 * i + 4, true);
          if (decoder) text += decoder.decode(new Uint8Array(memory.buffer, base, length));
          total += length;
        }
        if (text && (fd === 1 || fd === 2)) console.log(text.replace(/\n$/, ''));
        view.setUint32(written, total, true);
        return 0;
      },
      environ_sizes_get(count, size) {
        const view = new DataView(getMemory().buffer);
        view.setUint32(count, 0, true);
        view.setUint32(size, 0, true);
        return 0;
      },
      environ_get() { return 0; },
      proc_exit(code) { throw new Error(`the instrument stopped (exit ${code})`); },
      fd_close() { return kBadFile; },
      fd_seek() { return kBadFile; },
      clock_time_get(id, precision, time) {
        new DataView(getMemory().buffer).setBigUint64(time, 0n, true);
        return 0;
      },
    },
  };
}

// A compiled module, instantiated and initialised synchronously (the worklet
// has no await before its first quantum).
export function instantiate(module) {
  let memory = null;
  const instance = new WebAssembly.Instance(module, wasiImports(() => memory));
  memory = instance.exports.memory;
  instance.exports._initialize();
  return instance;
}
