// Plays one sound card's frames (16-bit stereo at the card's own rate, which is the
// AudioContext's rate) as they arrive from the program. Playback starts once a lead is
// queued; running dry is an underrun, counted, and waits for the lead again. A queue
// grown past its bound (the audio clock slower than the page's) loses its oldest frames.
class TidemarkCard extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = options.processorOptions;
    this.startFrames = o.startFrames;
    this.maxFrames = o.maxFrames;
    this.chunks = [];
    this.offset = 0;  // frames of chunks[0] already played
    this.queued = 0;
    this.playing = false;
    this.started = false;
    this.underruns = 0;
    this.dropped = 0;
    this.played = 0;
    this.lastReport = 0;
    this.port.onmessage = (e) => {
      const samples = e.data;
      this.chunks.push(samples);
      this.queued += samples.length / 2;
      if (!this.started) this.trimLeadingSilence();
      while (this.queued > this.maxFrames && this.chunks.length > 1) {
        const n = this.chunks[0].length / 2 - this.offset;
        this.chunks.shift();
        this.offset = 0;
        this.queued -= n;
        this.dropped += n;
      }
    };
  }

  // Before the first start, silence the card played while the worklet was being set up
  // is let go, so what is heard is not held back by that wait.
  trimLeadingSilence() {
    while (this.queued > this.startFrames && this.chunks.length) {
      const c = this.chunks[0];
      const at = this.offset * 2;
      if (c[at] !== 0 || c[at + 1] !== 0) return;
      this.offset++;
      this.queued--;
      if (this.offset === c.length / 2) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
  }

  process(inputs, outputs) {
    const left = outputs[0][0];
    const right = outputs[0][1] || left;
    const n = left.length;
    let i = 0;
    if (!this.started) this.trimLeadingSilence();
    if (!this.playing && this.queued >= this.startFrames) this.playing = this.started = true;
    if (this.playing) {
      while (i < n && this.chunks.length) {
        const c = this.chunks[0];
        const frames = c.length / 2;
        const take = Math.min(n - i, frames - this.offset);
        for (let k = 0; k < take; ++k) {
          const at = (this.offset + k) * 2;
          left[i + k] = c[at] / 32768;
          right[i + k] = c[at + 1] / 32768;
        }
        i += take;
        this.offset += take;
        this.queued -= take;
        if (this.offset === frames) {
          this.chunks.shift();
          this.offset = 0;
        }
      }
      if (i < n) {
        this.underruns++;
        this.playing = false;
      }
    }
    for (; i < n; ++i) left[i] = right[i] = 0;
    this.played += n;
    if (this.played - this.lastReport >= sampleRate / 2) {
      this.lastReport = this.played;
      this.port.postMessage({underruns: this.underruns, dropped: this.dropped,
                             queued: this.queued, played: this.played, playing: this.playing});
    }
    return true;
  }
}

registerProcessor('tidemark-card', TidemarkCard);
