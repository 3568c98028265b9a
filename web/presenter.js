// The presenter: the 160x120 screen canvas is uploaded into a texture of the same size each
// frame (Pixel bytes R, G, B, A map one to one onto RGBA / UNSIGNED_BYTE texels, row 0 at the
// top) and drawn over the whole WebGL canvas with nearest filtering as colour x alpha over
// black, which is what the native presenter's alpha blending shows.
'use strict';

const CANVAS_WIDTH = 160;
const CANVAS_HEIGHT = 120;

// Returns show(pixels) for a Uint8Array of 76,800 canvas bytes, or null without WebGL.
function createPresenter(canvas) {
  canvas.width = CANVAS_WIDTH;
  canvas.height = CANVAS_HEIGHT;
  const gl = canvas.getContext('webgl', {
    alpha: false, antialias: false, depth: false, stencil: false, premultipliedAlpha: false,
  });
  if (!gl) return null;

  const vertexSource = `
    attribute vec2 corner;  // (0, 0) top left .. (1, 1) bottom right
    varying vec2 texel;
    void main() {
      texel = corner;
      gl_Position = vec4(corner.x * 2.0 - 1.0, 1.0 - corner.y * 2.0, 0.0, 1.0);
    }`;
  const fragmentSource = `
    #ifdef GL_FRAGMENT_PRECISION_HIGH
    precision highp float;
    #else
    precision mediump float;
    #endif
    varying vec2 texel;
    uniform sampler2D picture;
    void main() {
      vec4 c = texture2D(picture, texel);
      gl_FragColor = vec4(c.rgb * c.a, 1.0);
    }`;
  const compile = (type, source) => {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    return shader;
  };
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexSource));
  gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentSource));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
  gl.useProgram(program);

  gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([0, 0, 1, 0, 0, 1, 1, 1]), gl.STATIC_DRAW);
  const corner = gl.getAttribLocation(program, 'corner');
  gl.enableVertexAttribArray(corner);
  gl.vertexAttribPointer(corner, 2, gl.FLOAT, false, 0, 0);

  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, CANVAS_WIDTH, CANVAS_HEIGHT, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.viewport(0, 0, CANVAS_WIDTH, CANVAS_HEIGHT);

  return (pixels) => {
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, CANVAS_WIDTH, CANVAS_HEIGHT, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
  };
}

// Places the canvas in the middle of the window at the largest whole multiple of 640x480
// device pixels that fits; in a smaller window at the largest whole multiple of 160x120 (each
// canvas pixel still a square block), and below that scaled down to fit, 4:3 kept.
function placeScreen(canvas) {
  const ratio = window.devicePixelRatio || 1;
  const width = Math.floor(window.innerWidth * ratio);
  const height = Math.floor(window.innerHeight * ratio);
  const fit = (w, h) => Math.floor(Math.min(width / w, height / h));
  let shownWidth;
  if (fit(640, 480) >= 1) shownWidth = 640 * fit(640, 480);
  else if (fit(CANVAS_WIDTH, CANVAS_HEIGHT) >= 1) shownWidth = CANVAS_WIDTH * fit(CANVAS_WIDTH, CANVAS_HEIGHT);
  else shownWidth = Math.max(1, Math.floor(Math.min(width, height * 4 / 3)));
  const shownHeight = Math.floor(shownWidth * 3 / 4);
  canvas.style.width = `${shownWidth / ratio}px`;
  canvas.style.height = `${shownHeight / ratio}px`;
  canvas.style.left = `${Math.floor((width - shownWidth) / 2) / ratio}px`;
  canvas.style.top = `${Math.floor((height - shownHeight) / 2) / ratio}px`;
}
