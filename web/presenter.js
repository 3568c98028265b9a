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

// The picture's rectangle in device pixels for a viewport of width x height device pixels:
// the largest whole multiple of 160x120 that fits, centred. Where that would leave more than
// a fifth of the limiting side empty (small screens), the picture fills that side instead;
// the browser's nearest-neighbour scaling then makes blocks that differ by one pixel at most.
function fitPicture(width, height) {
  const scale = Math.floor(Math.min(width / CANVAS_WIDTH, height / CANVAS_HEIGHT));
  let shownWidth = CANVAS_WIDTH * scale;
  let shownHeight = CANVAS_HEIGHT * scale;
  if (width * CANVAS_HEIGHT <= height * CANVAS_WIDTH) {
    if ((width - shownWidth) * 5 > width) {
      shownWidth = width;
      shownHeight = Math.floor(width * CANVAS_HEIGHT / CANVAS_WIDTH);
    }
  } else if ((height - shownHeight) * 5 > height) {
    shownHeight = height;
    shownWidth = Math.floor(height * CANVAS_WIDTH / CANVAS_HEIGHT);
  }
  shownWidth = Math.max(1, shownWidth);
  shownHeight = Math.max(1, shownHeight);
  return {
    left: Math.floor((width - shownWidth) / 2), top: Math.floor((height - shownHeight) / 2),
    width: shownWidth, height: shownHeight,
  };
}

// Sizes and places the canvas by fitPicture in whole device pixels (devicePixelRatio taken
// into account, so blocks stay crisp on dense screens), and again whenever the window's size,
// orientation, full-screen state or pixel density changes. The canvas keeps a CSS box of
// 160x120 at the top left and is moved and scaled by a transform: a box sized in CSS pixels
// cannot land on every device pixel (layout counts in 1/64 CSS pixels, and 25 device pixels
// at a ratio of 3 are not a whole number of those), a transform can.
function keepScreenFitted(canvas) {
  let density = null;
  canvas.style.left = '0';
  canvas.style.top = '0';
  canvas.style.width = `${CANVAS_WIDTH}px`;
  canvas.style.height = `${CANVAS_HEIGHT}px`;
  canvas.style.transformOrigin = '0 0';
  const place = () => {
    const ratio = window.devicePixelRatio || 1;
    const view = document.documentElement;  // the layout viewport, whatever a pinch zoom shows
    const shown = fitPicture(Math.floor(view.clientWidth * ratio), Math.floor(view.clientHeight * ratio));
    const scaleX = shown.width / CANVAS_WIDTH / ratio;
    const scaleY = shown.height / CANVAS_HEIGHT / ratio;
    canvas.style.transform = `matrix(${scaleX}, 0, 0, ${scaleY}, ${shown.left / ratio}, ${shown.top / ratio})`;
    // A change of density alone (another monitor, zoom) fires no resize everywhere.
    if (density) density.removeEventListener('change', place);
    density = window.matchMedia(`(resolution: ${ratio}dppx)`);
    density.addEventListener('change', place);
  };
  place();
  window.addEventListener('resize', place);
  window.addEventListener('orientationchange', place);
  document.addEventListener('fullscreenchange', place);
}
